/*
 * Turns the XML of a page list into a tree of page, sheet and behaviour records.
 * ReadPageUIItemList loads the file into memory, parses it into a read context and runs a list
 * reader over the named list; the page reader then runs one over its sheets, and the sheet reader
 * one over its behaviours. These readers share the context's current node, so it is set back to
 * the element in hand before its children are read. Unique pointers hold the records until their
 * parent takes them, so a failed read frees what was built so far.
 */
#include "PageUIItemDeserializer.h"

#include "BehaviorItemDeserializer.h"
#include "PageUIItemManager.h"
#include "SheetUIItemManager.h"
#include "platform/Path.h"
#include "serialization/ListDeserializer.h"
#include "serialization/StringDeserializer.h"
#include "serialization/XmlNodeHelpers.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <fstream>
#include <sstream>

namespace serialization {

namespace {

constexpr char kPageUIItemKind[] = "PageUIItem";
constexpr char kSheetUIItemKind[] = "SheetUIItem";
constexpr char kParamList[] = "paramList";
constexpr char kSheetUIItemList[] = "sheetUIItemList";
constexpr char kBehaviorItemList[] = "behaviorItemList";

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

// Text that is no whole decimal number, such as "12px", or one too large for an int gives 0, the
// same as a real "0". Base 10 is fixed, so "010" is 10, not octal 8.
int Decimal(const std::string& text) {
    return Latin1(text).toInt(nullptr, 10);
}

// The comparison is exact: "True" and "1" both give false.
bool Flag(const std::string& text) {
    return text == "true";
}

// Reads the String children named in order under element; false at the first one missing.
bool ReadFields(XmlNode* element, XmlReadContext& context, const std::vector<const char*>& names,
                std::vector<std::string>& texts) {
    // Appends one text per name, so texts[i] belongs to names[i] when texts starts empty. After a
    // false return texts may hold the fields read before the missing one.
    const StringDeserializer text;
    for (const char* name : names) {
        context.SetCurrentNode(element);
        std::unique_ptr<std::string> value = text.Deserialize(name, context);
        if (value == nullptr) {
            return false;
        }
        texts.push_back(*value);
    }
    return true;
}

// A child list that is there must read; one that is absent reads as empty.
template <typename ListReader>
bool ReadChildList(XmlNode* element, XmlReadContext& context, const char* name,
                   std::unique_ptr<typename ListReader::List>& list) {
    context.SetCurrentNode(element);
    // The presence check comes first because the list reader's null means a list that does not
    // read; without it an absent list would fail the whole element too.
    if (FindChildElement(element, name) == nullptr) {
        list = std::make_unique<typename ListReader::List>();
        return true;
    }
    list = ListReader().Deserialize(name, context);
    return list != nullptr;
}

} // namespace

std::unique_ptr<ISheetUIItemManager> SheetUIItemDeserializer::Deserialize(const std::string& name,
                                                                          XmlReadContext& context) const {
    XmlNode* element = LocateTypedElement(context, name, kSheetUIItemKind);
    if (element == nullptr) {
        return nullptr;
    }
    // The callers below pick the texts by position, so the order of these names and the indexes
    // must change together: texts[0] is "factoryType" and texts[1] is "type".
    std::vector<std::string> texts;
    if (!ReadFields(element, context, {"factoryType", "type", "file", "containerID", "hostContainerID"}, texts)) {
        return nullptr;
    }
    auto sheet = std::make_unique<SheetUIItemManager>();
    sheet->SetFactoryType(Latin1(texts[0]));
    sheet->SetType(Latin1(texts[1]));
    sheet->SetFile(Latin1(texts[2]));
    sheet->SetContainerID(Latin1(texts[3]));
    sheet->SetHostContainerID(Latin1(texts[4]));
    context.SetCurrentNode(element);
    ReadParamList(kParamList, context, sheet->GetParamNames(), sheet->GetParamValues());
    using BehaviorList = ListDeserializer<BehaviorItemDeserializer, IBehaviorItemManager>;
    std::unique_ptr<BehaviorList::List> behaviors;
    if (!ReadChildList<BehaviorList>(element, context, kBehaviorItemList, behaviors)) {
        return nullptr;
    }
    for (auto& behavior : *behaviors) {
        // The sheet record deletes its behaviours, so the unique pointer must let go here or each
        // would be deleted twice.
        sheet->AddBehaviorItem(behavior.release());
    }
    return sheet;
}

std::unique_ptr<IPageUIItemManager> PageUIItemDeserializer::Deserialize(const std::string& name,
                                                                        XmlReadContext& context) const {
    XmlNode* element = LocateTypedElement(context, name, kPageUIItemKind);
    if (element == nullptr) {
        return nullptr;
    }
    // As with the sheet, position links name and text: texts[5] is "minWidth" and texts[9]
    // "defaultSheetUIHasFixedSize". All ten must be present, or the page is refused.
    std::vector<std::string> texts;
    if (!ReadFields(element, context,
                    {"pageID", "titleBgImageID", "titleBgImageIDRtL", "iconID", "descriptionID", "minWidth",
                     "hasFixedSize", "minHostHeight", "defaultSheetUIMinWidth", "defaultSheetUIHasFixedSize"},
                    texts)) {
        return nullptr;
    }
    auto page = std::make_unique<PageUIItemManager>();
    page->SetPageID(Decimal(texts[0]));
    page->SetTitleBgImageID(Latin1(texts[1]));
    page->SetTitleBgImageIDRtL(Latin1(texts[2]));
    page->SetIconID(Latin1(texts[3]));
    page->SetDescriptionID(Latin1(texts[4]));
    page->SetMinWidth(Decimal(texts[5]));
    page->SetHasFixedSize(Flag(texts[6]));
    page->SetMinHostHeight(Decimal(texts[7]));
    page->SetDefaultSheetUIMinWidth(Decimal(texts[8]));
    page->SetDefaultSheetUIHasFixedSize(Flag(texts[9]));
    context.SetCurrentNode(element);
    ReadParamList(kParamList, context, page->GetParamNames(), page->GetParamValues());
    using SheetList = ListDeserializer<SheetUIItemDeserializer, ISheetUIItemManager>;
    std::unique_ptr<SheetList::List> sheets;
    if (!ReadChildList<SheetList>(element, context, kSheetUIItemList, sheets)) {
        return nullptr;
    }
    for (auto& sheet : *sheets) {
        page->AddSheetUIItem(sheet.release());
    }
    return page;
}

} // namespace serialization

namespace {

// Why bytes that did not load as a document do not: the cases people meet, then the XML reader's own word.
QString DescribeUnreadableText(const std::string& bytes) {
    if (bytes.empty()) {
        return QStringLiteral("the file is empty");
    }
    const bool utf16Mark =
        bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
    // The search for a zero byte also catches UTF-16 without a byte order mark, where "<" is
    // stored as 3C 00 or 00 3C.
    if (utf16Mark || bytes.find('\0') != std::string::npos) {
        return QStringLiteral("the file is not UTF-8 text (UTF-16 or binary)");
    }
    // The byte array refers to the string's memory without copying it, so bytes must stay alive
    // and unchanged while the reader runs.
    QXmlStreamReader reader(QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())));
    // atEnd is also true after an error, so the loop stops at the first fault and the line and
    // column below point there.
    while (!reader.atEnd()) {
        reader.readNext();
    }
    if (reader.hasError()) {
        return QStringLiteral("the file is not well-formed XML (line %1, column %2: %3)")
            .arg(reader.lineNumber())
            .arg(reader.columnNumber())
            .arg(reader.errorString());
    }
    // Reached when Qt's reader accepts text that the context did not load, so there is no position
    // to report.
    return QStringLiteral("the file is not well-formed XML");
}

} // namespace

bool ReadPageUIItemList(const QString& listName, QList<IPageUIItemManager*>& pages, const QString& path,
                        QString* fault) {
    // Returns false so that each failure can store its reason and leave in one statement. On
    // success fault is not touched.
    auto fail = [fault](const QString& why) {
        if (fault != nullptr) {
            *fault = why;
        }
        return false;
    };
    std::ifstream file(platform::NormalizePath(path.toLocal8Bit().toStdString()), std::ios::binary);
    if (!file) {
        return fail(QStringLiteral("the file cannot be opened"));
    }
    std::stringstream text;
    // An empty file inserts nothing and sets the stream's fail bit, but str() still gives an empty
    // string, which the test for empty bytes handles.
    text << file.rdbuf();
    file.close();
    const std::string bytes = text.str();
    serialization::XmlReadContext context;
    std::istringstream in(bytes);
    if (bytes.empty() || !context.Load(in) || context.GetCurrentNode() == nullptr) {
        return fail(DescribeUnreadableText(bytes));
    }
    serialization::XmlNode* root = context.GetCurrentNode();
    const std::string name = listName.toStdString();
    // Looked up separately so that a missing list gets its own message, apart from a list that is
    // there but does not read.
    if (serialization::FindChildElement(root, name.c_str()) == nullptr) {
        return fail(QStringLiteral("the root element <%1> holds no \"%2\"")
                        .arg(QString::fromLatin1(root->name(), static_cast<int>(root->name_size())), listName));
    }
    using PageList = serialization::ListDeserializer<serialization::PageUIItemDeserializer, IPageUIItemManager>;
    std::unique_ptr<PageList::List> list = PageList().DeserializeFromStream(&context, name, in);
    if (list == nullptr) {
        return fail(QStringLiteral("\"%1\" does not read: it is not a list of version 1.0, or one of its pages, "
                                   "sheets or behaviours lacks a field or has another type or version")
                        .arg(listName));
    }
    // Reached after the whole list has read, which is why a failure leaves pages as it was. Pages
    // already in the caller's list stay in front of the new ones.
    for (auto& page : *list) {
        pages.append(page.release());
    }
    return true;
}
