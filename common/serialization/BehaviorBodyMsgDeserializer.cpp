/*
 * Reads the three children of a body element in turn, each with the root as current node, then
 * decodes the parameters and converts the two numbers. A failed read skips the later ones and ends
 * in null, while a malformed number still yields a message.
 */
#include "BehaviorBodyMsgDeserializer.h"

#include "BasicListDeserializer.h"
#include "BasicStringDeserializer.h"
#include "BehaviorBodyMsgSerializer.h"
#include "XmlNodeHelpers.h"

#include <QByteArray>

namespace serialization {

namespace {

// Base 10 is fixed, so "010" gives 10; "2x" or a number beyond the range of int gives 0, which
// callers cannot tell from a written 0.
int DecimalOrZero(const std::string& text) {
    bool ok = false;
    int value = QByteArray::fromStdString(text).toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

std::unique_ptr<BehaviorBodyMsg> BehaviorBodyMsgDeserializer::Deserialize(const std::string& name,
                                                                          XmlReadContext& context) const {
    XmlNode* root = LocateTypedElement(context, name, kBehaviorBodyKind);
    if (root == nullptr) {
        return nullptr;
    }
    BasicStringDeserializer text;
    std::unique_ptr<std::string> msgType = text.Deserialize("msgtype", context);
    context.SetCurrentNode(root);
    // A null msgType carries through methodType to encoded, so the one check below covers all
    // three reads.
    std::unique_ptr<std::string> methodType = msgType ? text.Deserialize("methodtype", context) : nullptr;
    context.SetCurrentNode(root);
    std::unique_ptr<BasicListDeserializer<BasicStringDeserializer>::List> encoded;
    if (methodType != nullptr) {
        encoded = BasicListDeserializer<BasicStringDeserializer>().Deserialize("parametersList", context);
    }
    if (encoded == nullptr) {
        return nullptr;
    }
    auto parameters = new QStringList();
    for (const std::unique_ptr<std::string>& entry : *encoded) {
        // Base64 is undone before the UTF-8 decoding, the reverse of the writer's order: "YWI="
        // becomes "ab".
        QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(*entry));
        parameters->append(QString::fromUtf8(bytes));
    }
    return std::make_unique<BehaviorBodyMsg>(DecimalOrZero(*msgType), DecimalOrZero(*methodType), parameters);
}

} // namespace serialization
