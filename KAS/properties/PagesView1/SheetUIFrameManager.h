#pragma once
// A sheet frame: the object a property page makes for each sheet of its description. It loads the sheet's
// widget from the sheet-widget plug-in and the sheet's behaviour from the behaviour plug-in, relays the page's
// translate, refresh and main-state notifications to the widget, turns what the widget asks for into body
// messages ("Behavior:Body") posted through the behaviour, and brings answers and refreshed state back.
//
// The four kinds differ as SheetUI01Manager ... SheetUI04Manager say. GUI thread only. The behaviour's Post
// runs the event loop, so a notification may reach the frame inside one of its own requests; the frame is
// busy from the first post of an operation to its last answer read, and a refresh arriving meanwhile is held
// and run once when the operation is over, so that no request reads another's answer.
#include "ISheetUIManager.h"
#include "criticalsection/CriticalSection.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class IBehaviorManager;
class ISheetUIItemManager;
class ITransversalServicesProvider;

class SheetUIFrameManager : public ISheetUIManager {
    Q_OBJECT

public:
    enum class Kind { Sheet01 = 1, Sheet02 = 2, Sheet03 = 3, Sheet04 = 4 };

    // Method codes of the body messages a frame sends.
    static constexpr int kGetItemValue = 1;
    static constexpr int kGetItemAllowedValues = 2;
    static constexpr int kSetValue = 3;
    static constexpr int kGetValue = 5;
    static constexpr int kGetDefValue = 6;
    static constexpr int kSetBindState = 7;
    static constexpr int kGetBindState = 8;
    static constexpr int kGetUIState = 9;
    static constexpr int kGetAllowedValues = 10;

    // Deletes the widget, then the behaviour (after disconnecting them). The sheet item and the context stay
    // the creator's.
    ~SheetUIFrameManager() override;
    SheetUIFrameManager(const SheetUIFrameManager&) = delete;
    SheetUIFrameManager& operator=(const SheetUIFrameManager&) = delete;

    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnChangeMainUIState(bool state) override;
    void OnSetValue(QString value) override;
    void OnSetAllowedValues(QString allowedValues) override;
    void OnSetDefaultValue(QString defaultValue) override;
    void OnSetItemValue(QString allowedValues, QString value) override;
    void OnSetBindState(bool state) override;

    // Loads the behaviour, then the widget; true when both are ready (at once when initialised already). On
    // failure both are released and the creator deletes the frame.
    bool Initialize() override;
    // Passes the child to the hosted widget (containers accept); false when none is hosted.
    bool AddChildWidget(QWidget* widget) override;
    // The hosted widget's top widget once initialised, else null.
    QWidget* GetWidget() override;

signals:
    void SignalTranslateUI();
    void SignalRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList);
    void SignalChangeUIState(int state);
    void SignalChangeMainUIState(bool state);
    void SignalSetItemValue(QString allowedValues, QString value);

public slots:
    void OnGetItemValue(QString itemKey);

protected:
    // className names the kind in the log lines. The sheet item must outlive the frame.
    SheetUIFrameManager(Kind kind, const char16_t* className, ITransversalServicesProvider* context,
                        ISheetUIItemManager* sheetItem);

private:
    struct HeldRefresh {
        bool isRefreshAll = false;
        QString serviceType;
        int notificationType = 0;
        QStringList valuesList;
    };
    class BusyScope;

    bool EditsSetting() const { return kind_ == Kind::Sheet01 || kind_ == Kind::Sheet04; }
    bool AnswersRequests() const { return kind_ == Kind::Sheet02 || kind_ == Kind::Sheet03; }

    bool LoadBehavior();
    bool LoadWidget();
    void Release();
    // One request: posts the code (with the parameter when not null) and, when readAnswer, reads the answer;
    // true when the post succeeded and the answer is a success answer of that code (with a first parameter,
    // which goes to result, unless needsResult is false).
    bool Request(int code, const QString* parameter, bool readAnswer, QString& result, bool needsResult = true);
    bool ConcernsSheet(bool isRefreshAll, const QString& serviceType, const QStringList& valuesList);
    bool MappingConcerns(const QString& mappingFile, const QString& mappingName, const QStringList& valuesList);
    void RefreshFromServices(const HeldRefresh& refresh);
    void LeaveBusy();
    void Log(const char16_t* level, const char16_t* action, const char16_t* extra = nullptr);

    Kind kind_;
    std::u16string className_;
    int state_ = 0;
    ITransversalServicesProvider* context_;
    ISheetUIItemManager* sheetItem_;
    ISheetUIManager* widget_ = nullptr;
    IBehaviorManager* behavior_ = nullptr;
    criticalsection::CriticalSection lock_;
    int busyDepth_ = 0;
    bool refreshHeld_ = false;
    HeldRefresh heldRefresh_;
};

// "sheetui01": a setting editor refreshed by "SingleSetting" notifications with UI state, bind state and value.
class SheetUI01Manager : public SheetUIFrameManager {
public:
    SheetUI01Manager(ITransversalServicesProvider* context, ISheetUIItemManager* sheetItem)
        : SheetUIFrameManager(Kind::Sheet01, u"SheetUI01Manager", context, sheetItem) {}
};

// "sheetui02": a widget that gets each request's answer back; refreshed by "Info01" notifications.
class SheetUI02Manager : public SheetUIFrameManager {
public:
    SheetUI02Manager(ITransversalServicesProvider* context, ISheetUIItemManager* sheetItem)
        : SheetUIFrameManager(Kind::Sheet02, u"SheetUI02Manager", context, sheetItem) {}
};

// "sheetui03": as sheetui02, refreshed once at start and never by notifications.
class SheetUI03Manager : public SheetUIFrameManager {
public:
    SheetUI03Manager(ITransversalServicesProvider* context, ISheetUIItemManager* sheetItem)
        : SheetUIFrameManager(Kind::Sheet03, u"SheetUI03Manager", context, sheetItem) {}
};

// "sheetui04": as sheetui01, with allowed and default values at every refresh.
class SheetUI04Manager : public SheetUIFrameManager {
public:
    SheetUI04Manager(ITransversalServicesProvider* context, ISheetUIItemManager* sheetItem)
        : SheetUIFrameManager(Kind::Sheet04, u"SheetUI04Manager", context, sheetItem) {}
};

// The frame for the sheet item's factoryType (lower-cased: "sheetui01" ... "sheetui04"), not yet
// initialised; null for any other kind.
std::unique_ptr<ISheetUIManager> CreateSheetUIManager(ITransversalServicesProvider* context,
                                                      ISheetUIItemManager* sheetItem);
