#include "PageList.h"

#include "ILogger.h"
#include "MainWizardFrameUI.h"
#include "WizardActionPage.h"

#include <QStackedWidget>

#include <new>

namespace wizard {

PageList::PageList(MainWizardFrameUI* frame, QStackedWidget* stack, ILogger* logger, int pageCount)
    : frame_(frame), stack_(stack), logger_(logger), pages_(new (std::nothrow) WizardPageEntry[pageCount]),
      count_(pageCount) {
    if (pages_ && logger_) {
        logger_->Log(u"[WIZARD MEM] ALLOCATOR MEM - NEW IWizardActionPage[]\tPTR: %lx",
                     static_cast<const void*>(pages_.get()));
    }
}

void PageList::Add(WizardActionPage* page, int number) {
    if (!pages_ || index_ >= count_) {
        delete page;
        return;
    }
    pages_[index_].page = page;
    pages_[index_].view = page;
    QObject::connect(page, &WizardActionPage::stateChanged, frame_, &MainWizardFrameUI::refresh);
    QObject::connect(page, &WizardActionPage::exitWizard, frame_, &MainWizardFrameUI::quit);
    if (logger_) {
        logger_->Log(u"[WIZARD MEM] ALLOCATOR MEM - NEW Page%d\tPTR: %lx", number, static_cast<const void*>(page));
    }
    stack_->addWidget(page->getWidget());
    ++index_;
}

} // namespace wizard
