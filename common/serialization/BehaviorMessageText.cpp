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
    std::unique_ptr<BehaviorHeaderMsg> header = ReadHeader(messageText);
    if (header == nullptr) {
        return nullptr;
    }
    QString headerText = WriteHeaderText(*header).trimmed();
    if (!headerText.isEmpty()) {
        bodyText.remove(headerText, Qt::CaseSensitive);
    }
    return header;
}

} // namespace serialization
