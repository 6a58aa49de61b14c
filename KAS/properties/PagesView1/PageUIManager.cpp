/*
 * Builds one property page, a title bar above a scrolling column of sheets, from a page record.
 * Initialize creates the widgets first, because the sheets go into the layout made there. The
 * title's text and image are set only by OnTranslateUI, so a new page has a bare title until the
 * first translation. Translation, refresh and state changes arrive at the slots and leave as
 * signals that each sheet frame is connected to when it is created. The page owns its record, its
 * frames and its widget.
 */
#include "PageUIManager.h"

#include "../Include/ILogger.h"
#include "IPageUIItemManager.h"
#include "../Include/IResourceManager.h"
#include "ISheetUIManager.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/LogLevel.h"
#include "SheetUIFrameManager.h"
#include "XmlDataFile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kDefaultTextColor = QStringLiteral("defaultTextColor");
constexpr int kTitleHeight = 42;
constexpr int kIconSize = 30;
constexpr int kIconEndSpacing = 20;
constexpr int kTitleToSheets = 14;
constexpr int kMinResScrollHeight = 343;
constexpr int kSheetAreaMargin = 3;

// True only for the exact text "true": a missing name, a value list too short for the index, or
// "True" gives false.
bool Flag(const QStringList& names, const QStringList& values, const char* name) {
    const int index = names.indexOf(QLatin1String(name));
    return index >= 0 && index < values.size() && values.at(index) == QLatin1String("true");
}

} // namespace

PageUIManager::PageUIManager(ITransversalServicesProvider* context, const QStringList& paramNames,
                             const QStringList& paramValues, IPageUIItemManager* pageItem)
    : context_(context), pageItem_(pageItem) {
    isMinResMode_ = Flag(paramNames, paramValues, "isMinResMode");
    isFixedMinResManaged_ = Flag(paramNames, paramValues, "isFixedMinResManaged");
    Log(quillonUI1::kLevelInfo, u"[%s] [PageUIManager] [Creating] [pageID: %d] {%s}", u"PageUIManager::PageUIManager");
}

PageUIManager::~PageUIManager() {
    // Logged first, while pageItem_ still exists to supply the page ID.
    Log(quillonUI1::kLevelInfo, u"[%s] [PageUIManager] [Destructing] [pageID: %d] {%s}",
        u"PageUIManager::~PageUIManager");
    // The frames go before pageItem_, because they were created from the sheet records it holds.
    while (!sheets_.isEmpty()) {
        delete sheets_.takeLast();
    }
    containerIDs_.clear();
    delete pageItem_;
    pageItem_ = nullptr;
    // Qt deletes the layouts, labels and scroll area along with the page widget, as they are its
    // children.
    delete pageWidget_;
}

// The formats take level, page ID and method in that order. Pass false for withPageID when the
// format has no %d, or the arguments no longer line up with the placeholders. Without a context or
// logger the line is dropped.
void PageUIManager::Log(const char16_t* level, const char16_t* format, const char16_t* method, bool withPageID) {
    quillonUI1::ILogger* logger = context_ != nullptr ? context_->GetLogger() : nullptr;
    if (logger == nullptr) {
        return;
    }
    if (withPageID) {
        logger->Log(format, level, pageItem_ != nullptr ? pageItem_->GetPageID() : 0, method);
    } else {
        logger->Log(format, level, method);
    }
}

bool PageUIManager::Initialize() {
    const char16_t* method = u"PageUIManager::Initialize";
    Log(quillonUI1::kLevelInfo, u"[%s] [PageUIManager] [Initialize] [pageID: %d] {%s}", method);
    if (state_ == 1) {
        return true;
    }
    // The order counts: the null check guards CreateWidgets, which reads the record, and
    // CreateSheets needs the layouts CreateWidgets makes. On failure state_ stays 0, and what was
    // built so far is kept until the destructor runs.
    if (pageItem_ == nullptr || !CreateWidgets() || !CreateSheets()) {
        Log(quillonUI1::kLevelError, u"[%s] [PageUIManager] [Initialize] [pageID: %d] [fail] {%s}", method);
        return false;
    }
    state_ = 1;
    Log(quillonUI1::kLevelInfo, u"[%s] [PageUIManager] [Initialize] [pageID: %d] [pass] {%s}", method);
    return true;
}

bool PageUIManager::CreateWidgets() {
    if (pageWidget_ != nullptr) {
        return true;
    }
    const int minWidth = pageItem_->GetMinWidth();
    const bool fixedWidth = pageItem_->GetHasFixedSize();
    // The sheets are laid out for a column of minWidth - 6; the vertical scroll bar of a page taller than the
    // dialog takes its width out of the viewport, so the page reserves that width beside the column instead
    // of letting the bar cover the sheets' trailing edge.
    const int barWidth = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With the default record and a scroll bar 17 wide, the column is 410 - 6 = 404, the scroll
    // area 404 + 17 = 421 and the page 410 + 17 = 427, which is the scroll area plus its two
    // margins of 3. With the bar showing, the viewport still has the 404 the sheets need.
    const int columnWidth = minWidth - 2 * kSheetAreaMargin;
    pageWidget_ = new QWidget();
    if (fixedWidth) {
        pageWidget_->setFixedWidth(minWidth + barWidth);
        pageWidget_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    } else {
        pageWidget_->setMinimumWidth(minWidth + barWidth);
        pageWidget_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    }
    pageWidget_->setStyleSheet(QString());
    pageLayout_ = new QVBoxLayout();
    pageLayout_->setContentsMargins(0, 0, 0, 0);
    pageLayout_->setSpacing(0);
    pageWidget_->setLayout(pageLayout_);

    titleLabel_ = new QLabel();
    titleLabel_->setMinimumSize(minWidth, kTitleHeight);
    titleLabel_->setMaximumHeight(kTitleHeight);
    titleLabel_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    if (fixedWidth) {
        // The title's background image is drawn for minWidth; the strip reserved for the scroll bar lies
        // beyond its trailing end.
        titleLabel_->setMaximumWidth(minWidth);
    }

    iconLabel_ = new QLabel(titleLabel_);
    iconLabel_->setMinimumSize(kIconSize, kIconSize);
    iconLabel_->setMaximumSize(kIconSize, kIconSize);
    iconLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    iconLabel_->setAlignment(Qt::AlignCenter);
    iconLabel_->setScaledContents(true);
    iconLabel_->setStyleSheet(QString());
    // Without a resource manager the page is still built, with an empty icon.
    IResourceManager* resources = context_->GetResourceManager();
    if (resources != nullptr) {
        iconLabel_->setPixmap(QPixmap(resources->GetResource(IResourceManager::kImage, pageItem_->GetIconID())));
    }
    auto* titleLayout = new QHBoxLayout();
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(0);
    titleLabel_->setLayout(titleLayout);
    // The icon sits at the trailing end of the bar (the layout follows the text direction).
    titleLayout->addStretch();
    titleLayout->addWidget(iconLabel_);
    titleLayout->addSpacing(kIconEndSpacing);

    sheetAreaLayout_ = new QVBoxLayout();
    sheetAreaLayout_->setContentsMargins(kSheetAreaMargin, 0, kSheetAreaMargin, 0);
    sheetAreaLayout_->setSpacing(0);
    // A fixed page aligns the bar to the leading edge, away from the strip kept for the scroll
    // bar; otherwise the empty alignment lets the bar fill the row.
    pageLayout_->addWidget(titleLabel_, 0, fixedWidth ? Qt::AlignLeading : Qt::Alignment());
    pageLayout_->addSpacing(kTitleToSheets);
    pageLayout_->addLayout(sheetAreaLayout_);

    sheetLayout_ = new QVBoxLayout();
    sheetLayout_->setContentsMargins(0, 0, 0, 0);
    sheetLayout_->setSpacing(2);
    sheetColumn_ = new QWidget();
    sheetColumn_->setLayout(sheetLayout_);
    if (fixedWidth) {
        // The column keeps the sheets' width; the scroll area puts it at the leading edge (its alignment
        // follows the text direction), so the sheets stand still whether the bar shows or not.
        sheetColumn_->setMaximumWidth(columnWidth);
    }

    scrollArea_ = new QScrollArea();
    scrollArea_->setFrameShape(QFrame::NoFrame);
    // The smaller height needs both flags; with one of them or none, the record's height counts,
    // 414 by default.
    const int height = isMinResMode_ && isFixedMinResManaged_ ? kMinResScrollHeight : pageItem_->GetMinHostHeight();
    scrollArea_->setMinimumSize(columnWidth + barWidth, height);
    scrollArea_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    scrollArea_->viewport()->setStyleSheet(QStringLiteral(".QWidget { background: transparent; }"));
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setWidgetResizable(true);
    // QScrollArea expects the column's layout to be set before this call, and it owns the column
    // afterwards.
    scrollArea_->setWidget(sheetColumn_);
    sheetAreaLayout_->addWidget(scrollArea_);
    return true;
}

// Creates the frames in record order. sheets_ and containerIDs_ grow together, so an index found
// in one is valid in the other. The first failure ends the loop: the failed frame is deleted by
// its unique_ptr, and the earlier ones stay in sheets_ for the destructor.
bool PageUIManager::CreateSheets() {
    if (pageWidget_ == nullptr) {
        return false;
    }
    for (ISheetUIItemManager* record : *pageItem_->GetSheetUIItemList()) {
        // Keeps the dialog painting while a page of many sheets is built.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::unique_ptr<ISheetUIManager> frame = CreateSheetUIManager(context_, record);
        if (frame == nullptr || !frame->Initialize()) {
            return false;
        }
        if (record->HasHostContainer()) {
            // Only frames already finished are searched, so a container must come before the
            // sheets it hosts. If containerIDs_ holds "a" and "b" and the record names "b", the
            // sheet goes into sheets_.at(1); an unknown or later ID fails the page.
            const int host = containerIDs_.indexOf(record->GetHostContainerID());
            if (host < 0 || !sheets_.at(host)->AddChildWidget(frame->GetWidget())) {
                return false;
            }
        } else {
            sheetLayout_->addWidget(frame->GetWidget());
        }
        connect(this, &IPageUIManager::SignalTranslateUI, frame.get(), &ISheetUIManager::OnTranslateUI);
        connect(this, &IPageUIManager::SignalRefreshSheet, frame.get(), &ISheetUIManager::OnRefreshSheet);
        connect(this, &IPageUIManager::SignalChangeMainUIState, frame.get(), &ISheetUIManager::OnChangeMainUIState);
        // The page deletes its frames (sheets_) when it goes.
        sheets_.append(frame.release());
        containerIDs_.append(record->GetContainerID());
    }
    // Takes up the spare height below the last sheet, so that a short page keeps its sheets at the
    // top.
    sheetLayout_->addStretch();
    return true;
}

int PageUIManager::GetPageID() {
    Log(quillonUI1::kLevelDebug, u"[%s] [PageUIManager] [GetPageID] [pageID: %d] {%s}", u"PageUIManager::GetPageID");
    return pageItem_ != nullptr ? pageItem_->GetPageID() : 0;
}

QWidget* PageUIManager::GetWidget() {
    return pageWidget_;
}

void PageUIManager::OnTranslateUI() {
    Log(quillonUI1::kLevelDebug, u"[%s] [PageUIManager] [OnTranslateUI] [pageID: %d] {%s}",
        u"PageUIManager::OnTranslateUI");
    IResourceManager* resources = context_->GetResourceManager();
    if (titleLabel_ != nullptr && resources != nullptr) {
        const bool rightToLeft = resources->IsRightToLeft();
        // Style sheets read a backslash as an escape, so the path in url() needs forward slashes.
        const QString image = ToForwardSlashes(
            resources->GetResource(IResourceManager::kImage,
                                   rightToLeft ? pageItem_->GetTitleBgImageIDRtL() : pageItem_->GetTitleBgImageID()));
        const QStringList& names = pageItem_->GetParamNames();
        const int colorIndex = names.indexOf(kDefaultTextColor);
        // value() gives an empty string when the value list is too short; an empty colour, like a
        // missing one, becomes white below.
        const QString color = colorIndex >= 0 ? pageItem_->GetParamValues().value(colorIndex) : QString();
        titleLabel_->setStyleSheet(QStringLiteral("background-image: url(") + image + QStringLiteral(");color: ") +
                                   (color.isEmpty() ? QStringLiteral("white") : color) +
                                   QStringLiteral("; font: bold; background-repeat: none;"));
        const QString text = resources->GetResource(IResourceManager::kText, pageItem_->GetDescriptionID());
        const QString spaces = QStringLiteral("  ");
        if (!rightToLeft) {
            titleLabel_->setText(spaces + text);
            titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            // The title belongs at the right edge, with the two spaces between it and the edge.
            // QLabel mirrors AlignLeft for text that runs right to left, so such text takes
            // leading spaces and AlignLeft; text that runs left to right takes trailing spaces and
            // AlignRight.
            titleLabel_->setText(text.isRightToLeft() ? spaces + text : text + spaces);
            titleLabel_->setAlignment(titleLabel_->text().isRightToLeft() ? (Qt::AlignLeft | Qt::AlignVCenter)
                                                                          : (Qt::AlignRight | Qt::AlignVCenter));
        }
    }
    // Sent even when the title could not be set, so the sheets get the translation call in any
    // case.
    emit SignalTranslateUI();
}

void PageUIManager::OnRefreshPage(bool isRefreshAll, QString serviceType, int notificationType,
                                  QStringList valuesList) {
    Log(quillonUI1::kLevelDebug, u"[%s] [PageUIManager] [OnRefreshPage] [pageID: %d] {%s}",
        u"PageUIManager::OnRefreshPage");
    emit SignalRefreshSheet(isRefreshAll, serviceType, notificationType, valuesList);
}

void PageUIManager::OnChangeMainUIState(bool state) {
    Log(quillonUI1::kLevelDebug, u"[%s] [PageUIManager] [OnChangeMainUIState] {%s}",
        u"PageUIManager::OnChangeMainUIState", false);
    emit SignalChangeMainUIState(state);
}
