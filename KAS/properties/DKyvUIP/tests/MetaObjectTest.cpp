// The declarations the host shares with its plug-ins and its own components, read back from their
// meta-objects: class names, bases, cast names, and the signals and slots with their argument names.
#include "IBehaviorManager.h"
#include "IBehaviorManagerFactory.h"
#include "../IMainUIManager.h"
#include "INotificationBehaviorManager.h"
#include "IPagesUIManager.h"
#include "IPagesUIManagerFactory.h"
#include "IPrinterSelectorUIManager.h"
#include "IServiceManager.h"
#include "IServiceManagerFactory.h"
#include "IServicesProvider.h"
#include "ITableOfContentUIManager.h"
#include "ITableOfContentUIManagerFactory.h"
#include "../../Host/TranslationManager.h"

#include <QMetaMethod>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One expected signal or slot. The names are the arguments' names in order, and an empty vector
// means there are none. The access is compared for slots only, so the value given with a signal
// has no effect.
struct Method {
    QMetaMethod::MethodType type;
    std::string signature;
    std::vector<std::string> names;
    QMetaMethod::Access access;
};

// Compares only what the class itself declares, by subtracting the offset at which its own entries
// start from the total that includes inherited ones. It returns void because the ASSERT macros
// need that. A failed ASSERT leaves this helper only, and the calling test goes on to its next
// class.
void ExpectMethods(const QMetaObject& meta, const char* className, const char* baseName,
                   const std::vector<Method>& expected) {
    EXPECT_STREQ(meta.className(), className);
    // Has to come before the next line, which dereferences the base.
    ASSERT_NE(meta.superClass(), nullptr);
    EXPECT_STREQ(meta.superClass()->className(), baseName);
    EXPECT_EQ(meta.propertyCount() - meta.propertyOffset(), 0) << className;
    EXPECT_EQ(meta.enumeratorCount() - meta.enumeratorOffset(), 0) << className;
    EXPECT_EQ(meta.classInfoCount() - meta.classInfoOffset(), 0) << className;
    // The counts must agree before the loop, which uses the expected list's index to fetch methods
    // from the meta-object.
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), static_cast<int>(expected.size())) << className;
    for (size_t i = 0; i < expected.size(); ++i) {
        // The meta-object lists signals before slots, and each group in order of declaration.
        // Expected lists must follow that order, so moving a declaration in a header fails here
        // even if nothing else changed.
        const QMetaMethod method = meta.method(meta.methodOffset() + static_cast<int>(i));
        EXPECT_EQ(method.methodType(), expected[i].type) << className << " #" << i;
        // The signature is in Qt's normalized form, without spaces and with a const reference
        // written as a plain value. The expected text has to be written the same way.
        EXPECT_EQ(method.methodSignature().toStdString(), expected[i].signature) << className << " #" << i;
        std::vector<std::string> names;
        // The names are converted to std::string so that the vectors can be compared and printed
        // by the test library.
        for (const QByteArray& name : method.parameterNames()) {
            names.push_back(name.toStdString());
        }
        EXPECT_EQ(names, expected[i].names) << className << " #" << i;
        if (expected[i].type == QMetaMethod::Slot) {
            EXPECT_EQ(method.access(), expected[i].access) << className << " #" << i;
        }
    }
}

const auto kSignal = QMetaMethod::Signal;
const auto kSlot = QMetaMethod::Slot;
const auto kPublic = QMetaMethod::Public;
const auto kProtected = QMetaMethod::Protected;
// Shared by the notification signals and slots, which are expected to use the same three argument
// names.
const std::vector<std::string> kNotificationNames = {"serviceType", "notificationType", "valuesList"};

// Implementations without a meta-object of their own, as the host's provider and the plug-ins have.
class Provider : public IServicesProvider {
public:
    // Records the call as one line of text, so a test can check all three arguments at once:
    // "Info01", 2 and {"a", "b"} become "Info01_2:a;b".
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override {
        received.push_back(serviceType + "_" + QString::number(notificationType) + ":" + valuesList.join(";"));
    }
    bool Initialize() override { return true; }
    QStringList received;
};

// A stub with fixed answers, needed only as an object that can send the signal it inherits.
class Behavior : public IBehaviorManager {
public:
    void OnNotification(QString, int, QStringList) override {}
    bool Initialize() override { return true; }
    QString GetServiceType() override { return {}; }
    bool Post(QString&) override { return true; }
    bool Get(QString&) override { return true; }
};

} // namespace

TEST(MetaObjectTest, SharedManagerInterfaces) {
    // Appended to both the signal's and the slot's name, so the two are held to the same argument
    // types. A string-based connect between them depends on that match.
    const std::string notification = "(QString,int,QStringList)";
    ExpectMethods(IServiceManager::staticMetaObject, "IServiceManager", "QObject",
                  {{kSignal, "SignalNotification" + notification, kNotificationNames, kProtected},
                   {kSlot, "OnNotification" + notification, kNotificationNames, kPublic}});
    ExpectMethods(IBehaviorManager::staticMetaObject, "IBehaviorManager", "QObject",
                  {{kSignal, "SignalNotification" + notification, kNotificationNames, kProtected},
                   {kSlot, "OnNotification" + notification, kNotificationNames, kPublic}});
    ExpectMethods(IPagesUIManager::staticMetaObject, "IPagesUIManager", "QObject",
                  {{kSlot, "OnTranslateUI()", {}, kPublic},
                   {kSlot, "OnChangePage(int)", {"pageID"}, kPublic},
                   {kSlot,
                    "OnRefreshPage(bool,QString,int,QStringList)",
                    {"isRefreshAll", "serviceType", "notificationType", "valuesList"},
                    kPublic},
                   {kSlot, "OnChangeMainUIState(bool)", {"state"}, kPublic}});
    ExpectMethods(
        ITableOfContentUIManager::staticMetaObject, "ITableOfContentUIManager", "QObject",
        {{kSignal, "SignalChangePage(int)", {"pageID"}, kProtected}, {kSlot, "OnTranslateUI()", {}, kPublic}});
}

TEST(MetaObjectTest, HostInterfaces) {
    const std::string notification = "(QString,int,QStringList)";
    ExpectMethods(IServicesProvider::staticMetaObject, "IServicesProvider", "QObject",
                  {{kSlot, "OnNotification" + notification, kNotificationNames, kPublic}});
    ExpectMethods(INotificationBehaviorManager::staticMetaObject, "INotificationBehaviorManager", "QObject",
                  {{kSignal, "SignalNotification" + notification, kNotificationNames, kProtected}});
    ExpectMethods(IPrinterSelectorUIManager::staticMetaObject, "IPrinterSelectorUIManager", "QObject",
                  {{kSignal, "SignalChangePrinter(IPrinterItemManager*)", {"pPrinterItemManager"}, kProtected},
                   {kSlot, "OnTranslateUI()", {}, kPublic},
                   {kSlot, "OnChangeMainUIState(bool)", {"state"}, kPublic}});
    // The empty list is a check too: the class must add no signals or slots to those of QDialog,
    // and the count comparison fails if one appears.
    ExpectMethods(IMainUIManager::staticMetaObject, "IMainUIManager", "QDialog", {});
    // A class inside a namespace reports its qualified name, so the expected text needs the
    // prefix.
    ExpectMethods(quillonUI1::TranslationManager::staticMetaObject, "quillonUI1::TranslationManager", "QObject",
                  {{kSignal, "LanguageChanged()", {}, kProtected}});
}

// The two local classes have no Q_OBJECT, so the meta-object they answer with is that of their
// interface.
TEST(MetaObjectTest, CastsAndVirtualSlotsWithoutAMetaObjectOfTheirOwn) {
    Provider provider;
    // The cast compares names up the chain of bases and gives the object's address on a match. A
    // null name or an unrelated class gives null.
    EXPECT_EQ(provider.qt_metacast("IServicesProvider"), &provider);
    EXPECT_EQ(provider.qt_metacast("QObject"), &provider);
    EXPECT_EQ(provider.qt_metacast(nullptr), nullptr);
    EXPECT_EQ(provider.qt_metacast("IServiceManager"), nullptr);
    // The object reports the interface's name, not "Provider", because the nearest class with a
    // meta-object supplies it.
    EXPECT_STREQ(provider.metaObject()->className(), "IServicesProvider");

    Behavior behavior;
    EXPECT_EQ(behavior.qt_metacast("IBehaviorManager"), &behavior);
    // This form of connect looks the names up at run time, so a wrong signature would still
    // compile and show only as a false result. The slot is found in the interface's meta-object,
    // and the virtual call then reaches the override in Provider.
    ASSERT_TRUE(QObject::connect(&behavior, SIGNAL(SignalNotification(QString, int, QStringList)), &provider,
                                 SLOT(OnNotification(QString, int, QStringList))));
    // Sender and receiver live in the same thread, so the slot runs before emit returns and the
    // result can be checked on the next line without an event loop.
    emit behavior.SignalNotification("Info01", 2, {"a", "b"});
    EXPECT_EQ(provider.received, QStringList{"Info01_2:a;b"});
    // Calls the slot by name alone, with no connection. The Q_ARG type names must match the
    // declared arguments, or the call returns false. It adds the second entry, "S_12:", with
    // nothing after the colon because the list is empty.
    ASSERT_TRUE(QMetaObject::invokeMethod(&provider, "OnNotification", Q_ARG(QString, "S"), Q_ARG(int, 12),
                                          Q_ARG(QStringList, QStringList{})));
    EXPECT_EQ(provider.received.size(), 2);
}

// qobject_cast to a plug-in interface compares these strings, so host and plug-in must agree on
// them to the letter, and a changed one makes the cast give null. They can't be derived from the
// class name: two keep the leading "I" and two drop it.
TEST(MetaObjectTest, FactoryIdentifiers) {
    EXPECT_STREQ(qobject_interface_iid<IServiceManagerFactory*>(), "Kyvern.ServiceManagerFactory/1.0");
    EXPECT_STREQ(qobject_interface_iid<IBehaviorManagerFactory*>(), "Kyvern.BehaviorManagerFactory/1.0");
    EXPECT_STREQ(qobject_interface_iid<IPagesUIManagerFactory*>(), "Kyvern.IPagesUIManagerFactory/1.0");
    EXPECT_STREQ(qobject_interface_iid<ITableOfContentUIManagerFactory*>(),
                 "Kyvern.ITableOfContentUIManagerFactory/1.0");
}
