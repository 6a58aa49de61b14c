#pragma once
// Behaviour messages as the text that travels between a behaviour, the host and a service: the printed
// header document followed by the printed body document. The characters of a message text are the bytes of
// its documents (every byte one Latin-1 character), so header values in Latin-1 survive a trip through UTF-8.
#include "BehaviorBodyMsg.h"
#include "BehaviorHeaderMsg.h"

#include <QString>
#include <memory>

namespace serialization {

inline constexpr const char kBehaviorHeaderName[] = "Behavior:Header";
inline constexpr const char kBehaviorBodyName[] = "Behavior:Body";

// The printed document of a header or a body named as above, untrimmed (it ends with two line feeds); empty
// when it cannot be written.
QString WriteHeaderText(const BehaviorHeaderMsg& header);
QString WriteBodyText(const BehaviorBodyMsg& body);

// The header or the body found by name among the root elements of a text (a whole message, or one half);
// null when the text does not parse or holds no readable header or body.
std::unique_ptr<BehaviorHeaderMsg> ReadHeader(const QString& text);
std::unique_ptr<BehaviorBodyMsg> ReadBody(const QString& text);

// A request or an answer: the header's printed text, then the body text trimmed, the whole trimmed.
QString ComposeMessageText(const BehaviorHeaderMsg& header, const QString& bodyText);
QString ComposeMessageText(const BehaviorHeaderMsg& header, const BehaviorBodyMsg& body);

// Reads the header of a message text and removes every occurrence of its re-written, trimmed text
// (case-sensitive); what is left, including the line feeds before the body, goes to bodyText. The header is
// read from the text up to the end of its first header element when that part reads alone, so that a body of
// any size is not parsed here (its reader judges it); else from the whole text. A message without a readable
// header returns null and leaves bodyText the whole text.
std::unique_ptr<BehaviorHeaderMsg> SplitMessageText(const QString& messageText, QString& bodyText);

} // namespace serialization
