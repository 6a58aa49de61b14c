#include "InstallWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>

namespace updatestation {

InstallWidget::InstallWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->addStretch();
    iconLabel_ = new QLabel(this);
    loading_ = new QMovie(":/images/loading.gif", QByteArray(), this);
    loading_->setScaledSize(QSize(48, 48));
    iconLabel_->setMovie(loading_);
    loading_->start();
    layout->addWidget(iconLabel_);
    textLabel_ = new QLabel(tr("Install procedure completion in progress."), this);
    layout->addWidget(textLabel_);
    layout->addStretch();
}

} // namespace updatestation
