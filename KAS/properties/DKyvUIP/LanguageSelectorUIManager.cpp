/*
 * Lets the user pick the program's language in a modal dialog. The constructor only reads the
 * parameters, Initialize checks them and builds the widgets once, and Show refills the texts
 * through Prepare and then blocks until the dialog closes. Combo box positions tie the parts
 * together: position i stands for entry i + 1 of the configuration's language table, both when the
 * list is filled and when OK stores the choice.
 */
#include "LanguageSelectorUIManager.h"

#include "../Host/ConfigFunctions.h"
#include "IAppConfigManager.h"
#include "../Include/ILogger.h"
#include "../Include/IResourceManager.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/LogLevel.h"
#include "ParamList.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <new>

using quillonUI1::kLevelError;
using quillonUI1::kLevelInfo;

std::unique_ptr<ILanguageSelectorUIManager> BuildLanguageSelectorUIManager(ITransversalServicesProvider* context,
                                                                           const QStringList& names,
                                                                           const QStringList& values) {
    return std::unique_ptr<ILanguageSelectorUIManager>(new (std::nothrow)
                                                           LanguageSelectorUIManager(context, names, values));
}

// The context must not be null and must outlive the dialog, since the destructor logs through it
// as well.
LanguageSelectorUIManager::LanguageSelectorUIManager(ITransversalServicesProvider* context, const QStringList& names,
                                                     const QStringList& values)
    : QDialog(nullptr), context_(context) {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [LanguageSelectorUIManager] [Creating] {%s}", kLevelInfo,
                    u"LanguageSelectorUIManager::LanguageSelectorUIManager");
    }
    minResMode_ = paramlist::Value(names, values, QStringLiteral("isMinResMode")) == QStringLiteral("true");
    fixedMinResManaged_ =
        paramlist::Value(names, values, QStringLiteral("isFixedMinResManaged")) == QStringLiteral("true");
    textColor_ = paramlist::Value(names, values, QStringLiteral("DefaultTextColor"));
    // The member's own value is passed as the fallback, so a missing parameter leaves "0", which
    // Initialize takes as no image configured.
    backgroundImageId_ = paramlist::Value(names, values, QStringLiteral("LngSelBgImageID"), backgroundImageId_);
    rightToLeftBackgroundImageId_ =
        paramlist::Value(names, values, QStringLiteral("LngSelBgImageIDRtL"), rightToLeftBackgroundImageId_);
    // Reads LngSelTextID1 to LngSelTextID4 into positions 0 to 3, used as window title, caption,
    // OK text and close text.
    for (int i = 0; i < 4; ++i) {
        textIds_[i] = paramlist::Value(names, values, QStringLiteral("LngSelTextID%1").arg(i + 1));
    }
}

LanguageSelectorUIManager::~LanguageSelectorUIManager() {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [LanguageSelectorUIManager] [Destructing] {%s}", kLevelInfo,
                    u"LanguageSelectorUIManager::~LanguageSelectorUIManager");
    }
}

QString LanguageSelectorUIManager::Text(const QString& identifier) const {
    return context_->GetResourceManager()->GetResource(IResourceManager::kText, identifier);
}

// Entries count from 1, unlike combo box positions: position 0 belongs to Lang1.
QString LanguageSelectorUIManager::LanguageCode(int entry) const {
    return context_->GetAppConfigManager()->GetConfigValue(QStringLiteral("Lang%1").arg(entry));
}

bool LanguageSelectorUIManager::Initialize() {
    const char16_t* method = u"LanguageSelectorUIManager::Initialize";
    quillonUI1::ILogger* logger = context_->GetLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [LanguageSelectorUIManager] [Initialize] {%s}", kLevelInfo, method);
    }
    if (state_ == 1) {
        return true;
    }
    // The left-to-right background and all four texts are required. A failure leaves state_ at 0,
    // so Show returns 0 without touching widgets that do not exist.
    bool complete = backgroundImageId_ != QStringLiteral("0");
    for (const QString& identifier : textIds_) {
        complete = complete && !identifier.isEmpty();
    }
    if (!complete) {
        if (logger != nullptr) {
            logger->Log(u"[%s] [LanguageSelectorUIManager] [Initialize] [fail] {%s}", kLevelError, method);
        }
        return false;
    }
    if (mainLayout_ == nullptr) {
        setWindowTitle(Text(textIds_[0]));
        // These flags replace the dialog's default ones, so the title bar comes without the usual
        // close button. Staying on top needs both parameters to be "true".
        Qt::WindowFlags flags = Qt::WindowTitleHint;
        if (minResMode_ && fixedMinResManaged_) {
            flags |= Qt::WindowStaysOnTopHint;
        }
        setWindowFlags(flags);
        // The minimum heights just fit: margin 4, caption and list block 58 (8 + 16 + 4 + 22 + 8),
        // buttons 23, spacing 5 and margin 4 make 94 of the 95 pixels. A taller row needs a taller
        // dialog.
        setFixedSize(418, 95);

        caption_ = new QLabel(this);
        QFont bold = caption_->font();
        bold.setBold(true);
        caption_->setFont(bold);
        caption_->setMinimumHeight(16);
        caption_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        // A colour of red gives " QLabel { color: red}"; without a colour the label keeps its
        // inherited style.
        caption_->setStyleSheet(
            textColor_.isEmpty() ? QString() : QStringLiteral(" QLabel { color: ") + textColor_ + QStringLiteral("}"));

        comboBox_ = new QComboBox(this);
        comboBox_->setMinimumHeight(22);
        comboBox_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        comboBox_->setStyleSheet(QString());

        okButton_ = new QPushButton(this);
        okButton_->setMinimumSize(75, 23);
        okButton_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // OK alone may become the default button, so Enter confirms the choice even when the focus
        // is on the close button.
        okButton_->setAutoDefault(true);
        connect(okButton_, &QPushButton::clicked, this, &LanguageSelectorUIManager::OnOkPushButtonClicked);

        closeButton_ = new QPushButton(this);
        closeButton_->setMinimumSize(75, 23);
        closeButton_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        closeButton_->setAutoDefault(false);
        // Closing a running dialog rejects it, so exec does not return Accepted and Show gives 0.
        connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);

        auto* captionRow = new QHBoxLayout();
        captionRow->setContentsMargins(0, 0, 0, 0);
        captionRow->setSpacing(0);
        captionRow->addWidget(caption_);
        auto* comboRow = new QHBoxLayout();
        comboRow->setContentsMargins(0, 0, 0, 0);
        comboRow->setSpacing(0);
        comboRow->addSpacing(20);
        comboRow->addWidget(comboBox_);
        auto* block = new QVBoxLayout();
        block->setContentsMargins(10, 8, 10, 8);
        block->setSpacing(0);
        block->addLayout(captionRow);
        block->addSpacing(4);
        block->addLayout(comboRow);
        topRow_ = new QHBoxLayout();
        topRow_->setContentsMargins(4, 0, 4, 0);
        topRow_->setSpacing(0);
        topRow_->addLayout(block);
        buttonRow_ = new QHBoxLayout();
        buttonRow_->setContentsMargins(0, 0, 0, 0);
        buttonRow_->setSpacing(0);
        buttonRow_->addStretch();
        buttonRow_->addWidget(okButton_);
        buttonRow_->addSpacing(5);
        buttonRow_->addWidget(closeButton_);
        buttonRow_->addStretch();
        mainLayout_ = new QVBoxLayout();
        mainLayout_->setContentsMargins(4, 4, 4, 4);
        mainLayout_->setSpacing(0);
        mainLayout_->addLayout(topRow_);
        mainLayout_->addLayout(buttonRow_);
        mainLayout_->addStretch();
        mainLayout_->addSpacing(5);
        // The dialog takes ownership of the main layout and the rows nested in it, so none of them
        // is deleted by hand.
        setLayout(mainLayout_);
    }
    state_ = 1;
    if (logger != nullptr) {
        logger->Log(u"[%s] [LanguageSelectorUIManager] [Initialize] [pass] {%s}", kLevelInfo, method);
    }
    return true;
}

// Needs a successful Initialize, as the widgets are null before it. The texts are looked up anew
// on each call, so the dialog follows a language change made since the last one.
void LanguageSelectorUIManager::Prepare() {
    IAppConfigManager* config = context_->GetAppConfigManager();
    IResourceManager* resources = context_->GetResourceManager();
    comboBox_->clear();
    const QString current = config->GetParamValue(QStringLiteral("LanguageID"));
    // A missing or non-numeric count converts to 0 and leaves the list empty.
    int count = config->GetConfigValue(QStringLiteral("NbLang")).toInt();
    for (int i = 0; i < count; ++i) {
        comboBox_->insertItem(i, QString());
        // With three languages and the current code equal to Lang2, position 1 is selected. If
        // several entries share the code the last one wins; if none matches, Qt keeps the first
        // item it selected on insertion.
        if (LanguageCode(i + 1) == current) {
            comboBox_->setCurrentIndex(i);
        }
    }

    setWindowTitle(Text(textIds_[0]));
    caption_->setText(Text(textIds_[1]));
    count = config->GetConfigValue(QStringLiteral("NbLang")).toInt();
    for (int i = 0; i < count && i < comboBox_->count(); ++i) {
        // Names come from keys separate from the codes: position 0 shows the text whose identifier
        // is stored under IDLang1.
        comboBox_->setItemText(i, Text(config->GetConfigValue(QStringLiteral("IDLang%1").arg(i + 1))));
    }
    okButton_->setText(Text(textIds_[2]));
    closeButton_->setText(Text(textIds_[3]));
    const bool rightToLeft = resources->IsRightToLeft();
    // The path goes into a style sheet, where a backslash would start an escape, hence the forward
    // slashes.
    const QString path = ToForwardSlashes(resources->GetResource(
        IResourceManager::kImage, rightToLeft ? rightToLeftBackgroundImageId_ : backgroundImageId_));
    setStyleSheet(QStringLiteral("QDialog{background-image: url(") + path + QStringLiteral(");background-position: ") +
                  (rightToLeft ? QStringLiteral("bottom right") : QStringLiteral("bottom left")) +
                  QStringLiteral("; background-origin: content; background-repeat: none;}"));
    if (rightToLeft) {
        // Qt can mirror AlignLeft to the right edge for right-to-left content, so a caption in
        // such a script asks for left. A caption that reads left to right, such as an untranslated
        // one, asks for the right edge directly.
        caption_->setAlignment(caption_->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
    } else {
        caption_->setAlignment(Qt::AlignLeft);
    }
}

int LanguageSelectorUIManager::Show() {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [LanguageSelectorUIManager] [Show] {%s}", kLevelInfo, u"LanguageSelectorUIManager::Show");
    }
    if (state_ != 1) {
        return 0;
    }
    Prepare();
    return exec() == QDialog::Accepted ? 1 : 0;
}

void LanguageSelectorUIManager::OnOkPushButtonClicked() {
    // With no language offered there is nothing to choose: the current language stays.
    if (comboBox_->currentIndex() >= 0) {
        const int entry = comboBox_->currentIndex() + 1;
        IAppConfigManager* config = context_->GetAppConfigManager();
        // Position 2 stores the code of Lang3. The value is set before SaveLanguage so that the
        // save includes it, and the resources switch last. The visible texts stay as they are,
        // since the dialog closes next and Prepare translates them at the next Show.
        config->SetParamValue(QStringLiteral("LanguageID"), LanguageCode(entry));
        config->SaveLanguage();
        context_->GetResourceManager()->SetLanguage(LanguageCode(entry));
    }
    // Ends exec with Accepted, so Show returns 1 even when the list was empty and nothing was
    // stored.
    done(QDialog::Accepted);
}
