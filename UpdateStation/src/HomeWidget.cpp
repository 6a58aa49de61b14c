/*
 * Builds the start page from top to bottom and passes the button's click on as the page's own
 * signal, so the window can react without knowing the button.
 */
#include "HomeWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace updatestation {

HomeWidget::HomeWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName("picture");
    // Fits the picture into 300 by 300 without distorting it; a 600 by 300 image would become 300
    // by 150.
    picture->setPixmap(QPixmap(":/images/pri_connect.png").scaled(300, 300, Qt::KeepAspectRatio));
    layout->addWidget(picture);
    auto* text = new QLabel(tr("Make sure that the printer is switched on before starting this wizard."), this);
    text->setObjectName("text");
    layout->addWidget(text);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    nextButton_ = new QPushButton(tr("Next"), this);
    row->addWidget(nextButton_);
    layout->addLayout(row);
    connect(nextButton_, &QPushButton::clicked, this, &HomeWidget::next);
}

} // namespace updatestation
