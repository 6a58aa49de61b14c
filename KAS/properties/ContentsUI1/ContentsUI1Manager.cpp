/*
 * Builds the tree widget for a model's contents, fills it from the model's entry records and turns
 * a change of current entry into a page number. Initialize makes the widgets once; LoadUIForModel
 * then reads the records into items_, gives each a tree item and places it, and OnTranslateUI adds
 * the titles and the style. Each record keeps the address of its tree item, and that link leads
 * from the current tree item back to its page. ResetModel undoes a load, before the next one and
 * in the destructor.
 */
#include "ContentsUI1Manager.h"

#include "IAppConfigManager.h"
#include "../Include/ILogger.h"
#include "../Include/IResourceManager.h"
#include "../Include/ITransversalServicesProvider.h"
#include "TocItemDeserializer.h"
#include "TocTreeWidgetItem.h"

#include <QHeaderView>
#include <QIcon>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Level names are padded to seven characters, so the text after them lines up in the log.
constexpr const char16_t* kInfo = u"INFO   ";
constexpr const char16_t* kDebug = u"DEBUG  ";
constexpr const char16_t* kError = u"ERROR  ";
constexpr const char16_t* kInitialize = u"ContentsUI1Manager::Initialize";
constexpr const char16_t* kLoad = u"ContentsUI1Manager::LoadUIForModel";

const char* const kStyleTail =
    "QTreeView {show-decoration-selected: 0;}"
    "QTreeView::item {border: 0px solid #d9d9d9; border-top-color: transparent; border-bottom-color: transparent; "
    "border-right-color: transparent;padding: 0px 0px 0px 0px;}"
    "QTreeView::item:hover {background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #dedede, stop: 1 "
    "#ffffff); border: 1px solid #cbcbcb; }"
    "QTreeView::item:selected {border: 1px solid #cbcbcb;}"
    "QTreeView::item:selected:active{background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 2, stop: 0 #a0a0a0, stop: "
    "1 #cbcbcb); }"
    "QTreeView::item:selected:!active {background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #dedede, "
    "stop: 1 #cbcbcb);}"
    "QTreeView::branch:has-siblings:!adjoins-item {border: 1px solid #d9d9d9; border-top-color: transparent; "
    "border-bottom-color: transparent; border-right-color: transparent; border-image: none; image: none;}"
    "QTreeView::branch:has-siblings:adjoins-item {border-image: none; image: none; }"
    "QTreeView::branch:!has-children:!has-siblings:adjoins-item {border-image: none; image: none; }";
// %1 takes the image file name, which depends on the reading direction; the open branch below
// points down in both directions and needs no placeholder.
const char* const kClosedBranch =
    "QTreeView::branch:has-children:!has-siblings:closed, QTreeView::branch:closed:has-children:has-siblings "
    "{border-image: none; image: url(:/ContentsUI1/Resources/Images/%1); }";
const char* const kOpenBranch =
    "QTreeView::branch:open:has-children:!has-siblings, QTreeView::branch:open:has-children:has-siblings "
    "{border-image: none; image: url(:/ContentsUI1/Resources/Images/treeDownTriangleBlack.png); }";

} // namespace

ContentsUI1Manager::ContentsUI1Manager(ITransversalServicesProvider* context, const QStringList& paramNames,
                                       const QStringList& paramValues)
    : context_(context) {
    // A name without a matching value gives an empty colour, as a missing name does, because
    // value() returns an empty string past the end of the list.
    const int index = paramNames.indexOf(QStringLiteral("DefaultTextColor"));
    defaultTextColor_ = index >= 0 ? paramValues.value(index) : QString();
    Log(kInfo, u"[%s] [ContentsUI1Manager] [Creating] {%s}", u"ContentsUI1Manager::ContentsUI1Manager");
}

ContentsUI1Manager::~ContentsUI1Manager() {
    Log(kInfo, u"[%s] [ContentsUI1Manager] [Destructing] {%s}", u"ContentsUI1Manager::~ContentsUI1Manager");
    // Must come before the container goes: ResetModel still uses tree_, which is deleted as a
    // child of container_.
    ResetModel();
    delete container_;
}

// Each format holds two %s, the level first and the method second; the arguments follow in that
// order. Without a context or a logger the message is dropped.
void ContentsUI1Manager::Log(const char16_t* level, const char16_t* format, const char16_t* method) {
    quillonUI1::ILogger* logger = context_ != nullptr ? context_->GetLogger() : nullptr;
    if (logger != nullptr) {
        logger->Log(format, level, method);
    }
}

bool ContentsUI1Manager::Initialize() {
    Log(kInfo, u"[%s] [ContentsUI1Manager] [Initialize] {%s}", kInitialize);
    // state_ 1 means the widgets exist; a repeated call succeeds and leaves them and a loaded
    // model as they are.
    if (state_ == 1) {
        return true;
    }
    if (container_ == nullptr) {
        container_ = new QWidget();
        container_->setStyleSheet(QString());
        layout_ = new QVBoxLayout();
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
        container_->setLayout(layout_);
        tree_ = new QTreeWidget();
        tree_->header()->hide();
        tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
        tree_->setIconSize(QSize(28, 28));
        tree_->setIndentation(10);
        tree_->setMouseTracking(true);
        layout_->addWidget(tree_);
    }
    state_ = 1;
    Log(kInfo, u"[%s] [ContentsUI1Manager] [Initialize] [pass] {%s}", kInitialize);
    return true;
}

QWidget* ContentsUI1Manager::GetWidget() {
    return container_;
}

bool ContentsUI1Manager::LoadUIForModel(QString modelFilesPath) {
    Log(kInfo, u"[%s] [ContentsUI1Manager] [LoadUIForModel] {%s}", kLoad);
    if (state_ != 1) {
        Log(kError, u"[%s] [ContentsUI1Manager] [LoadUIForModel] [fail] {%s}", kLoad);
        return false;
    }
    ResetModel();
    IAppConfigManager* config = context_->GetAppConfigManager();
    const QString file = config != nullptr ? config->GetConfigValue(QStringLiteral("UIModelFileName")) : QString();
    ReadTocItemList(QStringLiteral("TocItemList"), items_, modelFilesPath + QLatin1Char('\\') + file);
    IResourceManager* resources = context_->GetResourceManager();
    // Every record gets a tree item here, also one that the next loop leaves out of the tree, so
    // later code can use GetTreeWidgetItem for all of items_.
    for (ITocItemManager* item : items_) {
        auto* treeItem = new TocTreeWidgetItem();
        const QString icon =
            resources != nullptr ? resources->GetResource(IResourceManager::kImage, item->GetIconID()) : QString();
        if (!icon.isEmpty()) {
            treeItem->setIcon(0, QIcon(icon));
        }
        item->SetTreeWidgetItem(treeItem);
    }
    modelLoaded_ = true;
    // Order in the list decides the parent. Types 1, 0, 1, 2, 1 give a stray, a top-level entry,
    // its child, another stray and a second child, since a stray does not reset topLevel.
    QTreeWidgetItem* topLevel = nullptr;
    for (ITocItemManager* item : items_) {
        if (item->GetType() == 0) {
            topLevel = item->GetTreeWidgetItem();
            tree_->addTopLevelItem(topLevel);
        } else if (item->GetType() == 1 && topLevel != nullptr) {
            topLevel->addChild(item->GetTreeWidgetItem());
        } else {
            strayItems_.append(item->GetTreeWidgetItem());
        }
    }
    // Connected after the tree is filled but before the first entry is made current, so that
    // choice already sends its page, before this method returns. An empty tree sends none.
    connect(tree_, &QTreeWidget::currentItemChanged, this, &ContentsUI1Manager::OnTocTreeWidgetCurrentItemChanged,
            Qt::DirectConnection);
    connect(tree_, &QTreeWidget::itemClicked, this, &ContentsUI1Manager::OnTocTreeWidgetItemClicked,
            Qt::DirectConnection);
    if (tree_->topLevelItemCount() > 0) {
        tree_->setCurrentItem(tree_->topLevelItem(0));
    }
    Log(kInfo, u"[%s] [ContentsUI1Manager] [LoadUIForModel] [pass] {%s}", kLoad);
    return true;
}

void ContentsUI1Manager::ResetModel() {
    if (!modelLoaded_) {
        return;
    }
    // Connections are made anew by each load. Left in place, a second load would double them, and
    // one click would then expand and collapse an entry at once. Cutting them first also keeps
    // clear() from sending page changes.
    disconnect(tree_, nullptr, this, nullptr);
    // Deletes the tree items placed in the tree, children included; the strays have no parent and
    // are deleted by hand, and the records do not own theirs.
    tree_->clear();
    qDeleteAll(strayItems_);
    strayItems_.clear();
    qDeleteAll(items_);
    items_.clear();
    modelLoaded_ = false;
}

void ContentsUI1Manager::ResetUI() {
    if (state_ != 1) {
        return;
    }
    Log(kInfo, u"[%s] [ContentsUI1Manager] [ResetUI] {%s}", u"ContentsUI1Manager::ResetUI");
    // The widgets and state_ stay, so LoadUIForModel can follow without another Initialize.
    ResetModel();
}

void ContentsUI1Manager::OnTranslateUI() {
    Log(kDebug, u"[%s] [ContentsUI1Manager] [OnTranslateUI] {%s}", u"ContentsUI1Manager::OnTranslateUI");
    if (state_ != 1) {
        return;
    }
    IResourceManager* resources = context_->GetResourceManager();
    const bool rightToLeft = resources != nullptr && resources->IsRightToLeft();
    QString style = defaultTextColor_.isEmpty()
                        ? QStringLiteral("QTreeWidget {border:0;background-color: transparent;}")
                        : QStringLiteral("QTreeWidget {border:0;color: ") + defaultTextColor_ +
                              QStringLiteral(";background-color: transparent;}");
    style += QLatin1String(kStyleTail);
    // arg() works on this piece alone, before it is joined to the rest, so a % in the configured
    // colour is never taken for a placeholder.
    style += QString::fromLatin1(kClosedBranch)
                 .arg(rightToLeft ? QStringLiteral("treeLeftTriangleBlack.png")
                                  : QStringLiteral("treeRightTriangleBlack.png"));
    style += QLatin1String(kOpenBranch);
    tree_->setStyleSheet(style);
    if (!modelLoaded_) {
        return;
    }
    // Titles are set here and not during a load, so a freshly loaded tree shows none until this
    // slot runs. Without a resource manager they become blank.
    for (ITocItemManager* item : items_) {
        QTreeWidgetItem* treeItem = item->GetTreeWidgetItem();
        const QString text = resources != nullptr
                                 ? resources->GetResource(IResourceManager::kText, item->GetDescriptionID())
                                 : QString();
        treeItem->setText(0, text);
        treeItem->setToolTip(0, treeItem->text(0));
    }
}

void ContentsUI1Manager::OnTocTreeWidgetCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // When no item is current any more, the page of the previous one is sent again. An item that
    // matches no record sends nothing.
    QTreeWidgetItem* chosen = current != nullptr ? current : previous;
    for (ITocItemManager* item : items_) {
        if (chosen != nullptr && item->GetTreeWidgetItem() == chosen) {
            emit SignalChangePage(item->GetPageID());
            return;
        }
    }
}

// A click toggles the branch and sends no page itself, so clicking the entry that is already
// current opens or closes it without a page change.
void ContentsUI1Manager::OnTocTreeWidgetItemClicked(QTreeWidgetItem* item, int) {
    if (item != nullptr) {
        item->setExpanded(!item->isExpanded());
    }
}
