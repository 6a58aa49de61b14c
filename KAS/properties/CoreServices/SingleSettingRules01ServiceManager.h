#pragma once
// The setting-rules service ("SvcSingleSettingRules01", service type "SingleSetting"): a single-setting
// service in front of which the settings that depend on each other are kept consistent. Requests that may
// change settings (set a value, load, refresh, supervised-ribbon report, reset, printer change) go to the
// inner service first; then a rule cycle gathers the ribbon, duplex and UI-mode context, runs the rules and
// announces the changed keys in one notification, the inner service's own notifications being dropped
// meanwhile. M_GETUISTATE is answered from the service's own table of UI states (0 hidden, 1 read-only,
// 2 editable, 3 disabled), loaded at every printer change from the inner service and the user's rights.
// Every other request is forwarded unchanged.
//
// One request at a time on the caller's thread; the inner service is called in process. No lock, no thread.
#include "BehaviorCodes.h"
#include "IServiceManager.h"
#include "ServiceLog.h"

#include <QMap>

#include <memory>

class BehaviorBodyMsg;
class IDuplexPresetItemManager;
class IRibbonItemListManager;
class IRibbonItemManager;
class ITransversalServicesProvider;

namespace coreservices {

class SingleSettingServiceManager;

class SingleSettingRules01ServiceManager : public IServiceManager {
public:
    enum class CycleKind { kSetting, kLoad, kSupervisedRibbon, kRefresh, kReset, kPrinterChange };

    // provider: the host context, not owned; inner: owned (the factory makes it from the same parameters).
    SingleSettingRules01ServiceManager(ITransversalServicesProvider* provider, const QStringList& paramNames,
                                       const QStringList& paramValues, SingleSettingServiceManager* inner);
    ~SingleSettingRules01ServiceManager() override;
    SingleSettingRules01ServiceManager(const SingleSettingRules01ServiceManager&) = delete;
    SingleSettingRules01ServiceManager& operator=(const SingleSettingRules01ServiceManager&) = delete;

    // Initialises the inner service once and connects its notifications to OnNotification.
    bool Initialize() override;
    // False without touching answerText when not initialised or without an inner service.
    bool ExecuteRequest(const QString& bodyText, const QStringList& headerKeys, const QStringList& headerValues,
                        QString& answerText) override;

    static void ParseFunctionRequest(const QString& text, int& code, QStringList& names, QStringList& values);
    // Name-value pairs joined by ";#SEP1#;", a pair "name;#SEP2#;value"; other parts are ignored.
    static void SplitKeyValueList(const QString& text, QStringList& keys, QStringList& values);

    // Requests to the inner service about one setting; error gets the inner answer text on failure.
    bool GetSettingValue(const QString& key, QString& value, QString& error);
    bool GetSettingDefaultValue(const QString& key, QString& value, QString& error);
    bool GetSettingCompatibilityDescription(const QString& key, QString& value, QString& error);
    bool SetSettingValue(const QString& key, const QString& value, QString& error);
    bool PushSettingValue(const QString& key, QString& error);
    bool BindSetting(const QString& key, QString& error);
    // The ribbon identifier the supervised printer reports, or fallback when it reports no valid ribbon.
    bool ReadInstalledRibbonID(QString& ribbonID, const QString& fallback, QString& error);
    // The three UI-state tables from the inner service's keys, enable states and compatibility descriptions
    // and the user's rights on the printer.
    bool LoadUIStates(QString& error);
    // The option flags: all but JIS2 outside supervised mode, else from the options the centre publishes.
    bool RefreshPrinterOptions();

    bool HasFlipOverOption() const { return optionFlipOver_; }
    bool HasMagneticOption() const { return optionMagnetic_; }
    bool HasJis2MagneticOption() const { return optionMagneticJis2_; }
    bool IsSupervised() const { return isInSupervisedMode_; }
    const QMap<QString, int>& GetUIStates() const { return uiStates_; }
    const QMap<QString, int>& GetBaseUIStates() const { return baseUIStates_; }
    const QMap<QString, bool>& GetEditableKeys() const { return editableKeys_; }
    IRibbonItemListManager* GetRibbonList() const { return ribbonList_.get(); }

public slots:
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override;

private:
    struct RuleContext {
        QStringList changedKeys;
        bool push = false;
        QString ribbonID = QStringLiteral("0");
        QString duplexPreset;
        bool duplexOn = false;
        bool presetUnset = false;
        bool autoRibbon = false;
        bool ribbonChanged = false;
        bool magTrackAuto = false;
        QString error;
    };

    ComponentLog Log() const;
    void LogRequest(const char16_t* details) const;

    static std::unique_ptr<BehaviorBodyMsg> ReadBodyMessage(const QString& text);
    static bool WriteBodyMessage(const BehaviorBodyMsg& body, QString& text);

    bool RunFunctionRequest(BehaviorBodyMsg& body, const QString& bodyText, const QStringList& headerKeys,
                            const QStringList& headerValues, QString& answerText, bool& result);
    bool ChangePrinter(BehaviorBodyMsg& body, const QString& bodyText, const QStringList& headerKeys,
                       const QStringList& headerValues, QString& answerText, bool& result);
    void ForgetPrinter();

    // One request to the inner service: body of msgtype 1 with the method and parameters.
    bool SendInner(const QStringList& headerKeys, const QStringList& headerValues, int method,
                   const QStringList& parameters, QString& answerText);
    // A reader's request: true with the first answer parameter when the answer is a success of that method.
    bool ReadInner(const QString& key, int method, QString& value, QString& error);
    bool ReadKeyCollection(QStringList& keys, QString& answerText);

    bool RunRuleCycle(CycleKind kind, const QString& bodyText, const QStringList& headerKeys,
                      const QStringList& headerValues, QString& answerText, const QString& key = QString(),
                      const QString& value = QString(), bool push = false);
    bool CollectRuleContext(const QString& key, const QString& value, bool settingKind, RuleContext& context,
                            QString& answerText);
    // The rule passes over the context; the keys they write (or whose state they change) are appended to
    // changedKeys. False at the first failed read or write, whose answer text is then in error.
    bool ApplyValueRules(RuleContext& context);
    bool ApplyValueRule(const QString& key, RuleContext& context);
    bool ApplyUIStateRules(RuleContext& context);
    bool ApplyUIStateRule(const QString& key, RuleContext& context);
    // One key's pass of the UI state rules (SettingDependencyRules.cpp), its rules by group.
    class UIStateRun;

    // The ribbons the rules look at; null where the ribbon list cannot resolve one.
    IRibbonItemManager* CurrentRibbon(const RuleContext& context) const;
    IDuplexPresetItemManager* DefaultPreset(const RuleContext& context) const;
    IDuplexPresetItemManager* ChosenPreset(const RuleContext& context) const;
    IRibbonItemManager* FrontRibbon(const RuleContext& context) const;
    IRibbonItemManager* BackRibbon(const RuleContext& context) const;
    // Appends key, sets the value and pushes it when the context asks for it.
    bool WriteValue(const QString& key, const QString& value, RuleContext& context);
    bool ResetContent(const QString& key, bool readFirst, RuleContext& context);
    bool SearchDuplexPreset(RuleContext& context);

    int initialized_ = 0;
    ITransversalServicesProvider* provider_;
    std::unique_ptr<SingleSettingServiceManager> inner_;
    std::unique_ptr<IRibbonItemListManager> ribbonList_;
    bool forwarding_ = true;
    QString printerName_;
    std::unique_ptr<std::u16string> modelFolderName_;
    bool optionFlipOver_ = false;
    bool optionMagnetic_ = false;
    bool optionMagneticJis2_ = false;
    QMap<QString, int> baseUIStates_;
    QMap<QString, int> uiStates_;
    QMap<QString, bool> editableKeys_;
    bool isInSupervisedMode_;
};

} // namespace coreservices
