// The connectors description and the trees the two factories build from it; the composite and the selector.
#include "TestPaths.h"
#include "KyvBase.h"
#include "LogCapture.h"
#include "Reader/CompositeSettingReader.h"
#include "Reader/FactorySettingReader.h"
#include "Reader/SelectorSettingReader.h"
#include "Writer/CompositeSettingWriter.h"
#include "Writer/FactorySettingWriter.h"
#include "Writer/SelectorSettingWriter.h"
#include "intersettings/PrinterSettingsSync.h"
#include "intersettings/QL1SettingsSync.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace KyvSettingInternal;
using kyvsettingtest::LogCapture;

namespace {

// The path ends in the model's own folder, so the factories get the model name twice: once here
// and once as kModel.
const std::u16string kFolder = platform::Utf8ToUtf16(kyvtest::TestPath("KYVSETTING_FIXTURES") + "/models/CardModel");
constexpr const char16_t* kPrinter = u"Card Printer";
constexpr const char16_t* kModel = u"CardModel";

// The handle's three buffers, as the setting manager makes them: the connectors that take one keep it alive,
// the others go with this object.
struct Buffers {
    Buffers()
        : driver(new intersettings::PrinterSettingsSync), document(new intersettings::PrinterSettingsSync),
          userInterface(new intersettings::QL1SettingsSync) {}
    // A reference count of 0 means that no connector took the buffer, so it is deleted here. A
    // buffer with references is left to its holders. Each pointer becomes null either way, which
    // makes a second call, such as the one from the destructor, do nothing.
    void DropUnused() {
        for (intersettings::IPrinterSettingsSync** buffer : {&driver, &document, &userInterface}) {
            if (*buffer != nullptr && (*buffer)->GetRefCount() == 0) {
                delete *buffer;
            }
            *buffer = nullptr;
        }
    }
    ~Buffers() { DropUnused(); }
    intersettings::IPrinterSettingsSync* driver;
    intersettings::IPrinterSettingsSync* document;
    intersettings::IPrinterSettingsSync* userInterface;
};

// Builds the reader and the writer tree from one description over the same buffers, so a case can
// compare what each direction made of it. The two wanted flags are filled in by Build, also when
// it returns no tree.
struct Trees {
    explicit Trees(const std::string& description) {
        reader = FactorySettingReader::Build(kPrinter, kModel, readerContext, description, nullptr, buffers.driver,
                                             buffers.document, buffers.userInterface, kFolder, &readerWanted);
        writer = FactorySettingWriter::Build(kPrinter, kModel, writerContext, description, nullptr, buffers.driver,
                                             buffers.userInterface, kFolder, &writerWanted);
        // This has to wait for both builds: a buffer that the reader tree left at count 0 may
        // still be taken by the writer tree.
        buffers.DropUnused();
    }
    // The contexts go after the trees' checks, holding what a failed run built.
    FactorySettingReader::Context readerContext;
    FactorySettingWriter::Context writerContext;
    // Members are destroyed in reverse order, so the trees go before the buffers and the buffers
    // before the contexts. The pointers in here are already null after the constructor, so the
    // destructor of Buffers deletes nothing that a connector still holds.
    Buffers buffers;
    bool readerWanted = false;
    bool writerWanted = false;
    std::unique_ptr<ISettingReader> reader;
    std::unique_ptr<ISettingWriter> writer;
};

// A null descriptor is what a selector without a selection returns, and it becomes "-", the same
// mark the table uses for a missing tree.
std::string TypeText(ConnectorDescriptor* descriptor) {
    return descriptor != nullptr ? descriptor->ToString() : "-";
}

} // namespace

TEST(KyvSettingFactoryTest, DescriptionsGiveTheirTrees) {
    // A wanted flag that is true next to "-" means that the build failed: "FOO,RW" asks for both
    // directions and gets neither. A false flag does not rule out a tree, since "DRV,W;QL1,W"
    // wants no reader and still gets an empty reader selector, "sel:-".
    struct Case {
        const char* description;
        bool readerWanted;
        const char* reader; // "-" none, else the reader's descriptor text ("sel:" + selected for a selector)
        bool writerWanted;
        const char* writer;
        const char* logged;
    } cases[] = {
        {"DRV,RW", true, "DRV", true, "DRV", nullptr},
        {"DRV,RW;QL1,R*;VAR,R", true, "sel:DRV", true, "sel:DRV", nullptr},
        {"QL1,Name,RW", true, "QL1,Name", true, "QL1,Name", nullptr},
        {"DRV,Name,RW", true, "DRV", true, "DRV", nullptr},
        {"REG,Blob,R", true, "REG,Blob", false, "-", nullptr},
        {"DRVP,W", false, "-", true, "DRVP", nullptr},
        {"DEV,RW;DEVG,RW", true, "sel:DEV", true, "sel:DEV", nullptr},
        {"PRN,RW", true, "PRN", true, "PRN", nullptr},
        // Several items give a selector, also an empty one.
        {"DRV,W;QL1,W", false, "sel:-", true, "sel:DRV", "SelectorSettingReader::GetType failed : no reader selected"},
        // The default name "VAR,X" is not where the composite is registered ("VAR").
        {"VAR,X,R;DRV,R*", true, "sel:DRV", false, "sel:-",
         "SelectorSettingReader::SelectReader failed : (VAR,X) not found"},
        {"", false, "-", false, "-", "FactorySettingReader::BuildSingleReader failed : invalid parameter"},
        {"DRV,RW;", true, "-", true, "-", "FactorySettingWriter::BuildSingleWriter failed : invalid parameter"},
        {"FOO,RW", true, "-", true, "-", "FactorySettingReader::BuildSingleReader failed : invalid description"},
        {"prn,RW;DRV,RW", true, "-", true, "-", "FactorySettingWriter::BuildSingleWriter failed : invalid description"},
        {"DRV,RW;BAD", true, "-", true, "-", "FactorySettingReader::BuildSingleReader failed : invalid parameter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // The capture has to exist before the trees, because the messages the table expects may be
        // logged while they are built.
        LogCapture log;
        Trees trees(c.description);
        EXPECT_EQ(trees.readerWanted, c.readerWanted);
        EXPECT_EQ(trees.writerWanted, c.writerWanted);
        std::string reader = "-";
        // A selector answers GetType with the type of its selected connector, so its text alone
        // would look like that of a single connector. The cast tells the two apart and adds
        // "sel:". On a null tree the cast gives null, both branches are skipped and "-" stays.
        if (auto* selector = dynamic_cast<SelectorSettingReader*>(trees.reader.get())) {
            reader = "sel:" + TypeText(selector->GetType());
        } else if (trees.reader != nullptr) {
            reader = TypeText(trees.reader->GetType());
        }
        std::string writer = "-";
        if (auto* selector = dynamic_cast<SelectorSettingWriter*>(trees.writer.get())) {
            writer = "sel:" + TypeText(selector->GetType());
        } else if (trees.writer != nullptr) {
            writer = TypeText(trees.writer->GetType());
        }
        EXPECT_EQ(reader, c.reader);
        EXPECT_EQ(writer, c.writer);
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, c.logged));
        }
    }
}

// A connector is found by its whole text including the qualifier, so "QL1,Name" is found and "QL1"
// is not. The failed call leaves the earlier choice in place rather than clearing it.
TEST(KyvSettingFactoryTest, SelectorChoosesByNameAndKeepsItsChoiceOnAnUnknownOne) {
    LogCapture log;
    Trees trees("DRV,RW;QL1,Name,R*;VAR,R");
    auto* reader = dynamic_cast<SelectorSettingReader*>(trees.reader.get());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetSelectedName(), "DRV");
    EXPECT_TRUE(reader->SelectReader("VAR"));
    EXPECT_EQ(TypeText(reader->GetType()), "VAR");
    // "VAR" stands for the composite, which is an entry of the selector like the others and is
    // chosen by name in the same way.
    EXPECT_NE(dynamic_cast<CompositeSettingReader*>(reader->GetSelected()), nullptr);
    EXPECT_TRUE(reader->SelectReader("QL1,Name"));
    EXPECT_EQ(TypeText(reader->GetType()), "QL1,Name");
    EXPECT_FALSE(reader->SelectReader("QL1"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "SelectorSettingReader::SelectReader failed : (QL1) not found"));
    EXPECT_EQ(reader->GetSelectedName(), "QL1,Name");

    // The writer tree has only the driver writer, in a selector because the description has several items.
    auto* writer = dynamic_cast<SelectorSettingWriter*>(trees.writer.get());
    ASSERT_NE(writer, nullptr);
    // "VAR,R" has no W flag, so the writer side has no composite to select and stays on "DRV", its
    // choice from the start.
    EXPECT_FALSE(writer->SelectWriter("VAR"));
    EXPECT_EQ(writer->GetSelectedName(), "DRV");
}

// A star belongs to the letter before it. "DRV,RW*" gives a plain reader and a member writer, and
// "QL1,R*W" gives a member reader and a plain writer. With "VAR,RW" both directions also get a
// composite.
TEST(KyvSettingFactoryTest, StarredFlagsMakeMembersPerDirection) {
    Trees trees("DRV,RW*;QL1,R*W;VAR,RW");
    auto* reader = dynamic_cast<SelectorSettingReader*>(trees.reader.get());
    auto* writer = dynamic_cast<SelectorSettingWriter*>(trees.writer.get());
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer, nullptr);
    // The selection is asserted because the next line dereferences GetSelected.
    ASSERT_TRUE(reader->SelectReader("DRV"));
    EXPECT_FALSE(reader->GetSelected()->IsVarMember());
    ASSERT_TRUE(reader->SelectReader("QL1"));
    EXPECT_TRUE(reader->GetSelected()->IsVarMember());
    ASSERT_TRUE(writer->SelectWriter("DRV"));
    EXPECT_TRUE(writer->GetSelected()->IsVarMember());
    ASSERT_TRUE(writer->SelectWriter("QL1"));
    EXPECT_FALSE(writer->GetSelected()->IsVarMember());
    EXPECT_TRUE(reader->SelectReader("VAR"));
    EXPECT_TRUE(writer->SelectWriter("VAR"));
}

// Both items have the name "DRV" and differ just in the star. If the second replaced the first,
// the selected reader would be a member and IsVarMember would return true.
TEST(KyvSettingFactoryTest, TheFirstConnectorOfANameIsKept) {
    Trees trees("DRV,R;DRV,R*");
    auto* reader = dynamic_cast<SelectorSettingReader*>(trees.reader.get());
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->GetSelected()->IsVarMember());
}

namespace {

// Members that answer as told and count their calls.
class FakeReader : public ISettingReader {
public:
    FakeReader(bool result, std::string value, bool member = true) : result_(result), value_(value), member_(member) {}
    void SetContinueOnError(bool) override {}
    // The value is bound on success alone, so a failing fake leaves the setting as it found it.
    // The call is counted in both cases, which lets a check tell a member that failed from one
    // that was not asked.
    bool Get(std::string, SettingData* data) override {
        ++gets;
        if (result_) {
            data->Bind(value_);
        }
        return result_;
    }
    bool Pull(SettingData*) override {
        ++pulls;
        return result_;
    }
    // The pointer leads into this object, so it is valid as long as the fake itself.
    ConnectorDescriptor* GetType() override { return &descriptor_; }
    bool IsVarMember() override { return member_; }
    bool SelectReader(std::string) override { return false; }
    int gets = 0;
    int pulls = 0;

private:
    bool result_;
    std::string value_;
    bool member_;
    ConnectorDescriptor descriptor_{"DRV"};
};

class FakeWriter : public ISettingWriter {
public:
    explicit FakeWriter(bool result) : result_(result) {}
    void SetContinueOnError(bool) override {}
    // The setting is not looked at: what matters to the checks is the result and how often the
    // member was reached.
    bool Set(std::string, SettingData*) override {
        ++sets;
        return result_;
    }
    bool Push(SettingData*) override {
        ++pushes;
        return result_;
    }
    ConnectorDescriptor* GetType() override { return &descriptor_; }
    bool IsVarMember() override { return true; }
    bool SelectWriter(std::string) override { return false; }
    int sets = 0;
    int pushes = 0;

private:
    bool result_;
    ConnectorDescriptor descriptor_{"DRV"};
};

// The value and bound flag given here are also the state a reset returns to: after
// ForceValue("changed") on a setting made with "default", the composite's reset brings "default"
// back.
SettingData Setting(const std::string& value, bool bound) {
    return SettingData(std::make_unique<SettingType>("DRV", "TEXT", true), value, bound);
}

} // namespace

TEST(KyvSettingCompositeTest, ReaderStopsOrGoesOnPastAFailingMember) {
    LogCapture log;
    FakeReader failing(false, "");
    FakeReader good(true, "good");
    FakeReader notMember(true, "other", false);
    // The composite gets pointers to local objects, so the fakes are declared first and outlive
    // it. The order of the list is the order of asking, which is why the failing member comes
    // first.
    CompositeSettingReader composite({&failing, &good, &notMember});
    // Without "stop_on_error" in the configuration the reader stops at the first failure.
    EXPECT_FALSE(composite.ContinuesOnError());
    SettingData data = Setting("default", true);
    EXPECT_FALSE(composite.Get("K", &data));
    EXPECT_EQ(good.gets, 0);
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "CompositeSettingReader::Get failed : Stop"));

    composite.SetContinueOnError(true);
    // The first member still fails, but the call succeeds because the second one delivers a value.
    EXPECT_TRUE(composite.Get("K", &data));
    EXPECT_EQ(data.GetValue(), "good");
    EXPECT_EQ(notMember.gets, 0) << "only members are asked";
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_WARNING, "CompositeSettingReader::Get failed : Continue"));
    // Pull asks every connector of its list, members or not, and reports the failure.
    EXPECT_FALSE(composite.Pull(nullptr));
    EXPECT_EQ(notMember.pulls, 1);
}

// When the reader may go on and no member succeeds, Get returns true and puts the setting back to
// its initial value and bound state. A caller can't learn from the result that nothing was found;
// just the info message tells.
TEST(KyvSettingCompositeTest, ReaderWithoutASuccessfulMemberResetsTheSetting) {
    LogCapture log;
    FakeReader failing(false, "");
    CompositeSettingReader composite({&failing});
    composite.SetContinueOnError(true);
    SettingData data = Setting("default", true);
    data.ForceValue("changed");
    EXPECT_TRUE(composite.Get("K", &data));
    EXPECT_EQ(data.GetValue(), "default");
    EXPECT_TRUE(data.IsBound());
    EXPECT_TRUE(
        log.Contains(KYVBASE_LOG_INFO, "CompositeSettingReader::Get - key 'K' not found (return default state)"));

    // With no members the same rule holds: Get succeeds and an initially unbound setting stays
    // unbound. Pull has nothing that could fail and returns true.
    CompositeSettingReader empty({});
    SettingData unbound = Setting("", false);
    EXPECT_TRUE(empty.Get("K", &unbound));
    EXPECT_FALSE(unbound.IsBound());
    EXPECT_TRUE(empty.Pull(nullptr));
}

// The writer starts out going on past errors, the opposite of the reader. Set returns true
// although a member failed, so a caller must look at the result of Push to learn of a failure.
TEST(KyvSettingCompositeTest, WriterReportsAMemberFailureAtPush) {
    LogCapture log;
    FakeWriter failing(false);
    FakeWriter good(true);
    CompositeSettingWriter composite({&failing, &good});
    EXPECT_TRUE(composite.ContinuesOnError());
    SettingData data = Setting("v", true);
    EXPECT_TRUE(composite.Set("K", &data));
    EXPECT_EQ(good.sets, 1);
    EXPECT_FALSE(composite.Push(nullptr));
    EXPECT_EQ(good.pushes, 1);
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_WARNING, "CompositeSettingWriter::Push failed : Continue"));

    composite.SetContinueOnError(false);
    // The failing member comes first and now stops the call, so the count of the good one stays at
    // 1 from the earlier Set.
    EXPECT_FALSE(composite.Set("K", &data));
    EXPECT_EQ(good.sets, 1);
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "CompositeSettingWriter::Set failed : Stop"));
}

// A selector without connectors can be built and called. Requests return false with a message, and
// GetType returns null, so callers have to check that pointer before they use it.
TEST(KyvSettingSelectorTest, EmptySelectorRefusesEveryRequest) {
    LogCapture log;
    SelectorSettingReader reader({});
    SelectorSettingWriter writer({});
    SettingData data = Setting("v", true);
    EXPECT_FALSE(reader.Get("K", &data));
    EXPECT_FALSE(reader.Pull(nullptr));
    EXPECT_EQ(reader.GetType(), nullptr);
    EXPECT_FALSE(writer.Set("K", &data));
    EXPECT_FALSE(writer.Push(nullptr));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "SelectorSettingReader::Get failed : no reader selected"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "SelectorSettingReader::Pull failed : no reader selected"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "SelectorSettingWriter::Set failed : no writer selected"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "SelectorSettingWriter::Push failed : no writer selected"));
}
