// The custom card-type profiles without a window: the lines of the file, which folder is read and written,
// and the failures that must leave the file as it was.
#include "LaminationProfileStore.h"

#include "TempMachineRoot.h"
#include "UiTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(LaminationProfileStore, Lines) {
    struct Case {
        QString line;
        bool taken;
        QString key;
        QString alternate;
        QString position;
    };
    const Case cases[] = {
        {"> Thin,VF,S,6,7,8,9,10,I", true, "> Thin", "I", "10"},
        {"> Thick,RV,A,1,2,3,4,5", true, "> Thick", "D", "5"}, // an older line: alternate "D"
        {"> Gaps,,,,,,,,", true, "> Gaps", "", ""},            // empty fields stay
        {",R,A,1,2,3,4,5,D", true, "", "D", "5"},
        {"> seven,R,A,1,2,3,4", false, "", "", ""},
        {"> ten,R,A,1,2,3,4,5,I,x", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        QString key = "unchanged";
        CustomDuvoType profile;
        ASSERT_EQ(LaminationProfileStore::ParseLine(c.line, &key, &profile), c.taken) << c.line.toStdString();
        if (c.taken) {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(profile.alternate, c.alternate);
            EXPECT_EQ(profile.position, c.position);
        }
    }
    // A nine-field line comes back as it was; an eight-field one gains its alternate field.
    for (const QString line : {"> Thin,VF,S,6,7,8,9,10,I", "> Thick,RV,A,1,2,3,4,5"}) {
        QString key;
        CustomDuvoType profile;
        ASSERT_TRUE(LaminationProfileStore::ParseLine(line, &key, &profile));
        const QString written = LaminationProfileStore::LineOf(key, profile);
        EXPECT_EQ(written, line.count(',') == 8 ? line : line + ",D");
    }
    EXPECT_EQ(LaminationProfileStore::KeyOf("Thin"), "> Thin");
    for (const QString name : {"a,b", "a\nb", "a\rb", ","}) {
        EXPECT_FALSE(LaminationProfileStore::IsStorableName(name)) << name.toStdString();
    }
    EXPECT_TRUE(LaminationProfileStore::IsStorableName("Thin PVC 2"));
}

TEST(LaminationProfileStore, FoldersLoadAndSave) {
    kyvtest::TempMachineRoot root;
    uitest::TableConfig config;
    config.config.insert("AppDataPath", "Kyvern\\Data");
    config.config.insert("AppRegPath", "Kyvern\\Reg");
    const QString main = LaminationProfileStore::Folder(&config, "AppDataPath");
    const QString fallback = LaminationProfileStore::Folder(&config, "AppRegPath");
    EXPECT_EQ(main, QString::fromStdString(root.Path()) + "/data/Kyvern/Data/Lamination");
    EXPECT_EQ(fallback, QString::fromStdString(root.Path()) + "/data/Kyvern/Reg/Lamination");
    EXPECT_EQ(LaminationProfileStore::Folder(nullptr, "AppDataPath"), "");

    // Only the fallback file: it is read, the main folder made, nothing written.
    const QByteArray older = "> b,R,A,1,2,3,4,5,I\r\n> B,RV,S,1,1,1,1,1,D\r\n> b,E,A,0,0,0,0,0,I";
    ASSERT_TRUE(WriteAll(fallback + "/Types.txt", older));
    LaminationProfileStore store("Types.txt");
    store.Load(main, fallback);
    EXPECT_EQ(store.All().keys(), (QStringList{"> B", "> b"})); // case-sensitive order, the later "> b" wins
    EXPECT_EQ(store.Value("> b").mode, "E");
    EXPECT_TRUE(QFileInfo(main).isDir());
    EXPECT_FALSE(QFileInfo::exists(main + "/Types.txt"));

    // A save writes the main file: CR LF between lines, none after the last; from then on it is read.
    CustomDuvoType added{"VF", "A", "1", "2", "3", "4", "5", "D"};
    store.Put("> A", added);
    ASSERT_TRUE(store.Save(main));
    const QByteArray saved = "> A,VF,A,1,2,3,4,5,D\r\n> B,RV,S,1,1,1,1,1,D\r\n> b,E,A,0,0,0,0,0,I";
    EXPECT_EQ(ReadAll(main + "/Types.txt"), saved);
    LaminationProfileStore again("Types.txt");
    again.Load(main, fallback);
    EXPECT_EQ(again.All().size(), 3);
    EXPECT_EQ(ReadAll(fallback + "/Types.txt"), older); // the fallback file is never written

    // The last profile removed leaves an empty file.
    for (const QString& key : again.All().keys()) {
        again.Remove(key);
    }
    ASSERT_TRUE(again.Save(main));
    EXPECT_EQ(ReadAll(main + "/Types.txt"), QByteArray());

    // A main folder that cannot be made: nothing is read, not even the fallback, and a save fails.
    const QString blocked = QString::fromStdString(root.Path()) + "/blocked";
    ASSERT_TRUE(WriteAll(blocked, "a file where the folder should be"));
    LaminationProfileStore none("Types.txt");
    none.Load(blocked + "/Lamination", fallback);
    EXPECT_TRUE(none.All().isEmpty());
    none.Put("> A", added);
    EXPECT_FALSE(none.Save(blocked + "/Lamination"));
    EXPECT_FALSE(none.Save(""));
}

} // namespace
