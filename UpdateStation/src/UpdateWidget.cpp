#include "UpdateWidget.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace updatestation {

UpdateWidget::UpdateWidget(QWidget* parent) : QWidget(parent) {
    qDebug() << "Loading update UI";
    auto* layout = new QVBoxLayout(this);
    grid_ = new QGridLayout;
    grid_->setAlignment(Qt::AlignLeft);
    layout->addLayout(grid_);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    actionButton_ = new QPushButton(tr("Next"), this);
    actionButton_->setEnabled(false);
    row->addWidget(actionButton_);
    layout->addLayout(row);
}

} // namespace updatestation
