/*
 * Collects the pages of a wizard in a fixed-size array and passes it on whole or not at all. Each
 * Add takes ownership of its page and either stores and connects it or deletes it. Release comes
 * last: it hands the array over, or, after a refusal, reports the fault and deletes the pages
 * stored so far.
 */
#include "PageList.h"

#include "ILogger.h"
#include "MainWizardFrameUI.h"
#include "WizardActionPage.h"

#include <QCoreApplication>
#include <QStackedWidget>

#include <cstdio>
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
    // Only the first refusal is recorded. With a pageCount of 4 and the selection page present,
    // pages 0 to 3 fill the array and page 4 is the one named.
    if (pages_ && index_ >= count_ && refused_.isEmpty()) {
        refused_ = QStringLiteral("page %1 (%2)").arg(number).arg(page->metaObject()->className());
        refused_.remove(QStringLiteral("wizard::"));
    }
    if (!pages_ || index_ >= count_) {
        delete page;
        return;
    }
    // From here the page belongs to the array's user, and its position is index_, not number,
    // which serves the messages alone.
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

// A failed allocation leaves refused_ empty, so null is then returned without a message.
std::unique_ptr<WizardPageEntry[]> PageList::Release() {
    if (!refused_.isEmpty()) {
        const QString fault = QStringLiteral("%1: %2 does not fit the %3 pages that main.cpp gives this wizard")
                                  .arg(QCoreApplication::applicationName(), refused_)
                                  .arg(count_);
        std::fprintf(stderr, "%s\n", qUtf8Printable(fault));
        if (logger_) {
            logger_->Log(u"[%s] [PageList] [Release] %s {%s}", kLevelError, fault.toStdU16String().c_str(),
                         u"wizard::PageList::Release");
        }
        for (int i = 0; i < index_; ++i) {
            delete pages_[i].page; // and its view, which leaves the stack
        }
        pages_.reset();
    }
    return std::move(pages_);
}

} // namespace wizard
