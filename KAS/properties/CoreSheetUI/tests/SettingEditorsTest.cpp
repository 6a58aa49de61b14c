// The setting editors: which page parameters initialise them, what a refresh shows, and what reaches the
// frame (only the user's edits, in the value texts the setting expects).
#include "WidgetTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using widgettest::Make;
using widgettest::ScriptedFrame;
using widgettest::WidgetHost;

struct InitCase {
    const char* name;
    QStringList pairs;
    bool passes;
};

void ExpectInitialize(const char* key, const std::vector<InitCase>& cases, WidgetHost& host) {
    for (const InitCase& c : cases) {
        auto widget = Make(host, key, c.pairs);
        ASSERT_NE(widget, nullptr) << key;
        EXPECT_EQ(widget->Initialize(), c.passes) << key << ": " << c.name;
        if (c.passes) {
            EXPECT_NE(widget->GetWidget(), nullptr) << key << ": " << c.name;
        }
    }
}

// A ribbon list with one ribbon "YMCKO" whose presets are keyed 0, 1 and 2.
const char kRibbonList[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Data><RibbonItemList type="List" version="1.0"><item type="RibbonItem" version="1.0">
<ribbonID type="String" version="1.0">1</ribbonID>
<translationRibbonID type="String" version="1.0">R1</translationRibbonID>
<translationRange1RibbonID type="String" version="1.0">R1</translationRange1RibbonID>
<translationRange2RibbonID type="String" version="1.0">R1</translationRange2RibbonID>
<gpdRibbonCode type="String" version="1.0">YMCKO</gpdRibbonCode>
<substituableRibbonID type="String" version="1.0">0</substituableRibbonID>
<ribbonRangeTypeID type="String" version="1.0">1</ribbonRangeTypeID>
<ribbonOverlay type="String" version="1.0">true</ribbonOverlay>
<ribbonK type="String" version="1.0">true</ribbonK>
<ribbonOnlyK type="String" version="1.0">false</ribbonOnlyK>
<ribbonShort type="String" version="1.0">false</ribbonShort>
<defaultUIDuplexPresetID type="String" version="1.0">0</defaultUIDuplexPresetID>
<uiSimplexPresetID type="String" version="1.0">1</uiSimplexPresetID>
<duplexPresetItemManagerMap type="List" version="1.0">%1</duplexPresetItemManagerMap>
</item></RibbonItemList></Data>
)";
const char kPreset[] = R"(<item type="Pair" version="1.0"><key type="String" version="1.0">%1</key>
<value type="DuplexPresetItem" version="1.0">
<duplexPresetID type="String" version="1.0">%1</duplexPresetID>
<translationDuplexPresetID type="String" version="1.0">DP%1</translationDuplexPresetID>
<descriptionDuplexPresetID type="String" version="1.0">DPD%1</descriptionDuplexPresetID>
<gpdDuplexModeCode type="String" version="1.0">MODE%1</gpdDuplexModeCode>
<rectoVirtualPrinterRibbonID type="String" version="1.0">1</rectoVirtualPrinterRibbonID>
<versoVirtualPrinterRibbonID type="String" version="1.0">1</versoVirtualPrinterRibbonID>
<duplexPresetCustom type="String" version="1.0">false</duplexPresetCustom>
</value></item>)";

class ComboBox01Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        host.printer.folder = folder.path();
        QFile file(folder.filePath("Ribbons.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QString presets = QString(kPreset).arg(0) + QString(kPreset).arg(1) + QString(kPreset).arg(2);
        file.write(QString(kRibbonList).arg(presets).toUtf8());
        for (const char* id : {"DP0", "DP1", "DP2", "DPD0", "DPD1", "DPD2"}) {
            host.resources.texts.insert(id, QStringLiteral("text ") + id);
        }
        for (const char* value : {"0", "1", "2"}) {
            host.translations.ids.insert(QStringLiteral("Orientation/%1/0").arg(value), QStringLiteral("O%1").arg(value));
            host.translations.ids.insert(QStringLiteral("Orientation/%1/1").arg(value), QStringLiteral("OD%1").arg(value));
            host.resources.texts.insert(QStringLiteral("O%1").arg(value), QStringLiteral("Caption %1").arg(value));
            host.resources.texts.insert(QStringLiteral("OD%1").arg(value), QStringLiteral("About %1").arg(value));
        }
        host.resources.texts.insert("Empty", "(none)");
    }

    static QComboBox* Box(ISheetUIManager* widget) { return widget->GetWidget()->findChild<QComboBox*>(); }
    static QStringList Captions(QComboBox* box) {
        QStringList captions;
        for (int i = 0; i < box->count(); ++i) {
            captions << box->itemText(i);
        }
        return captions;
    }
    // What a user's choice of the item at index does: the list box focused, Home for the first item, else
    // arrow keys from the current one (each step a choice).
    static void Choose(QComboBox* box, int index) {
        if (index == 0) {
            QTest::keyClick(box, Qt::Key_Home);
        }
        while (box->currentIndex() < index) {
            QTest::keyClick(box, Qt::Key_Down);
        }
        while (box->currentIndex() > index) {
            QTest::keyClick(box, Qt::Key_Up);
        }
    }

    QTemporaryDir folder;
    WidgetHost host;
    const QStringList listMode{"AllowedValues", "LIST:0,1,2", "DefaultValue", "1", "SettingKey", "Orientation"};
    const QStringList customMode{"hasCustomList", "true", "AllowedValues", "TEXT", "customListItems", "A4,Letter",
                                 "customListTextID", "Empty"};
    const QStringList duplexMode{"hasDuplexPresetFct", "true", "AllowedValues", "LIST:0,1,2", "DefaultValue", "0",
                                 "ribbonFile", "Ribbons.xml", "ribbonKey", "GRibbonType", "hasDescription", "true"};
};

TEST_F(ComboBox01Test, ParametersChooseOneOfThreeModes) {
    const QStringList both{"hasCustomList", "true", "hasDuplexPresetFct", "true", "AllowedValues", "TEXT"};
    ExpectInitialize("combobox01",
                     {
                         {"list mode", listMode, true},
                         {"default outside the list", {"AllowedValues", "LIST:0,1,2", "DefaultValue", "3",
                                                       "SettingKey", "Orientation"}, false},
                         {"list without setting key", {"AllowedValues", "LIST:0,1,2", "DefaultValue", "1"}, false},
                         {"list in lower case", {"AllowedValues", "list:0,1,2", "DefaultValue", "1", "SettingKey",
                                                 "Orientation"}, false},
                         {"custom list", customMode, true},
                         {"custom list with description", customMode + QStringList{"hasDescription", "true"}, false},
                         {"custom list over LIST:", {"hasCustomList", "true", "AllowedValues", "LIST:0,1"}, false},
                         {"both modes", both, false},
                         {"duplex presets", duplexMode, true},
                         {"duplex without ribbon key", {"hasDuplexPresetFct", "true", "AllowedValues", "LIST:0",
                                                        "DefaultValue", "0", "ribbonFile", "Ribbons.xml"}, false},
                         {"duplex ribbon file missing", {"hasDuplexPresetFct", "true", "AllowedValues", "LIST:0",
                                                         "DefaultValue", "0", "ribbonFile", "None.xml", "ribbonKey",
                                                         "GRibbonType"}, false},
                         {"bind box without tool tip", listMode + QStringList{"showBindState", "true"}, false},
                         {"bind box", listMode + QStringList{"showBindState", "true", "bindTextID", "B"}, true},
                         {"title without text", listMode + QStringList{"hasTitle", "true"}, false},
                         {"title flag not exactly true", listMode + QStringList{"hasTitle", "True"}, true},
                     },
                     host);
}

TEST_F(ComboBox01Test, ListModeShowsCaptionsAndSendsOnlyUserChoices) {
    auto widget = Make(host, "combobox01", listMode + QStringList{"hasDescription", "true", "showBindState", "true",
                                                                   "bindTextID", "B"});
    ASSERT_TRUE(widget->Initialize());
    ScriptedFrame frame(widget.get());
    QSignalSpy sent(widget.get(), &ISheetUIManager::SignalSetValue);
    QComboBox* box = Box(widget.get());
    widget->OnSetValue("2");
    EXPECT_EQ(box->count(), 0); // stored only
    frame.Push("2");
    EXPECT_EQ(Captions(box), (QStringList{"Caption 0", "Caption 1", "Caption 2"}));
    EXPECT_EQ(box->currentIndex(), 2);
    auto* description = widget->GetWidget()->findChildren<QLabel*>().last();
    EXPECT_EQ(description->text(), "About 2");
    EXPECT_TRUE(box->isEnabled());
    frame.Push("7"); // not among the items: the first is shown
    EXPECT_EQ(box->currentIndex(), 0);
    frame.Push("1");
    EXPECT_EQ(sent.count(), 0); // refreshes select without sending
    EXPECT_TRUE(frame.bindChanges.isEmpty());
    box->setFocus();
    Choose(box, 2);
    EXPECT_EQ(frame.sent, (QStringList{"2"}));
    frame.Push("1", true, 1); // shown, not editable
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->currentIndex(), 1);
    frame.Push("1", false); // unbound: empty and disabled
    EXPECT_EQ(box->count(), 0);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(description->text().isEmpty());
    EXPECT_FALSE(description->isEnabled());
    auto* bind = widget->GetWidget()->findChild<QCheckBox*>();
    bind->setChecked(true);
    EXPECT_EQ(frame.bindChanges, (QList<bool>{true}));
    frame.Push("1", true, 0); // cleared and disabled
    EXPECT_FALSE(bind->isChecked());
    EXPECT_FALSE(bind->isEnabled());
    EXPECT_EQ(frame.bindChanges, (QList<bool>{true}));
}

TEST_F(ComboBox01Test, CustomListSendsTheEmptyValueOrTheText) {
    auto widget = Make(host, "combobox01", customMode);
    ASSERT_TRUE(widget->Initialize());
    ScriptedFrame frame(widget.get());
    QComboBox* box = Box(widget.get());
    frame.Push("Letter");
    EXPECT_EQ(Captions(box), (QStringList{"(none)", "A4", "Letter"}));
    EXPECT_EQ(box->currentIndex(), 2);
    frame.Push("B5");
    EXPECT_EQ(box->currentIndex(), 0);
    box->setFocus();
    Choose(box, 1);
    Choose(box, 0);
    EXPECT_EQ(frame.sent, (QStringList{"A4", ""}));
}

TEST_F(ComboBox01Test, DuplexPresetsOfTheCurrentRibbonSendThePresetNumberPlusOne) {
    auto widget = Make(host, "combobox01", duplexMode);
    ASSERT_TRUE(widget->Initialize());
    ScriptedFrame frame(widget.get());
    frame.items.insert("GRibbonType", {"LIST:YMCKO,KO", "YMCKO"});
    QComboBox* box = Box(widget.get());
    frame.Push("3");
    EXPECT_EQ(frame.askedItems, (QStringList{"GRibbonType"}));
    EXPECT_EQ(Captions(box), (QStringList{"text DP0", "text DP1", "text DP2"}));
    EXPECT_EQ(box->currentIndex(), 2); // value 3 is the preset 2
    EXPECT_EQ(widget->GetWidget()->findChildren<QLabel*>().last()->text(), "text DPD2");
    box->setFocus();
    Choose(box, 0);
    EXPECT_EQ(frame.sent, (QStringList{"1"}));
    // A ribbon the list lacks: empty captions.
    frame.items.insert("GRibbonType", {"LIST:KO", "KO"});
    frame.Push("1");
    EXPECT_EQ(Captions(box), (QStringList{"", "", ""}));
    frame.Push("1", false); // unbound: the ribbon is not asked for
    EXPECT_EQ(frame.askedItems.size(), 2);
}

} // namespace
