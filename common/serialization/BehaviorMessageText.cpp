#include "BehaviorMessageText.h"

#include "BehaviorBodyMsgDeserializer.h"
#include "BehaviorBodyMsgSerializer.h"
#include "BehaviorHeaderMsgDeserializer.h"
#include "BehaviorHeaderMsgSerializer.h"

#include <QByteArray>
#include <sstream>

namespace serialization {

namespace {

template <typename Serializer, typename T> QString WriteText(const T& value, const char* name) {
    std::ostringstream out;
    if (!Serializer().SerializeToStream(&value, name, out)) {
        return QString();
    }
    std::string bytes = out.str();
    return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
}

template <typename Deserializer> auto ReadText(const QString& text, const char* name) {
    std::istringstream in(text.toLatin1().toStdString());
    return Deserializer().DeserializeFromStream(name, in);
}

// The header read from the message's text up to the end of its first header element, a document of its own:
// what follows (the body, of any size) is neither copied nor parsed. Null when there is no such end, or when
// that part alone holds no readable header (a comment or section cut in two, say).
std::unique_ptr<BehaviorHeaderMsg> ReadLeadingHeader(const QString& messageText) {
    static const QString end = QStringLiteral("</") + QLatin1String(kBehaviorHeaderName) + QLatin1Char('>');
    const int at = messageText.indexOf(end);
    if (at < 0) {
        return nullptr;
    }
    const QByteArray head = messageText.leftRef(at + end.size()).toLatin1();
    std::istringstream in(std::string(head.constData(), static_cast<size_t>(head.size())));
    return BehaviorHeaderMsgDeserializer().DeserializeFromStream(kBehaviorHeaderName, in);
}

} // namespace

QString WriteHeaderText(const BehaviorHeaderMsg& header) {
    return WriteText<BehaviorHeaderMsgSerializer>(header, kBehaviorHeaderName);
}

QString WriteBodyText(const BehaviorBodyMsg& body) {
    return WriteText<BehaviorBodyMsgSerializer>(body, kBehaviorBodyName);
}

std::unique_ptr<BehaviorHeaderMsg> ReadHeader(const QString& text) {
    return ReadText<BehaviorHeaderMsgDeserializer>(text, kBehaviorHeaderName);
}

std::unique_ptr<BehaviorBodyMsg> ReadBody(const QString& text) {
    return ReadText<BehaviorBodyMsgDeserializer>(text, kBehaviorBodyName);
}

QString ComposeMessageText(const BehaviorHeaderMsg& header, const QString& bodyText) {
    return (WriteHeaderText(header) + bodyText.trimmed()).trimmed();
}

QString ComposeMessageText(const BehaviorHeaderMsg& header, const BehaviorBodyMsg& body) {
    return ComposeMessageText(header, WriteBodyText(body));
}

std::unique_ptr<BehaviorHeaderMsg> SplitMessageText(const QString& messageText, QString& bodyText) {
    bodyText = messageText;
    std::unique_ptr<BehaviorHeaderMsg> header = ReadLeadingHeader(messageText);
    if (header == nullptr) {
        header = ReadHeader(messageText); // found by the whole text's document, as far as it reads
    }
    if (header == nullptr) {
        return nullptr;
    }
    const QString headerText = WriteHeaderText(*header).trimmed();
    const int length = headerText.size();
    int at = length == 0 ? -1 : messageText.indexOf(headerText, 0, Qt::CaseSensitive);
    if (at < 0) {
        return header;
    }
    // The text without its first occurrence, copied once; then, as a removal of every occurrence does, the
    // search goes on from where that one was.
    QString rest;
    rest.reserve(messageText.size() - length);
    rest.append(messageText.constData(), at);
    rest.append(messageText.constData() + at + length, messageText.size() - at - length);
    while ((at = rest.indexOf(headerText, at, Qt::CaseSensitive)) >= 0) {
        rest.remove(at, length);
    }
    bodyText = rest;
    return header;
}

} // namespace serialization
