#pragma once
// Page 2 of the LCD firmware wizard: the choice between new LCD firmware and a new LCD picture.
#include "FirmwarePages.h"

class QComboBox;

namespace wizard {

class UpdateChoiceView : public QWidget, public IWizardActionPageUI {
    Q_OBJECT
public:
    UpdateChoiceView(MainWizardFrameUI* frame, ITransversalServicesProvider* services);
    QWidget* getWidget() override { return this; }
    QComboBox* Choice() const { return choice_; }

signals:
    void updateSelected(bool selected);

public slots:
    void UpdateComboBoxIndexChanged(int index);
    void retranslateUI();

private:
    QString Text(const QString& id) const;
    ITransversalServicesProvider* services_;
    QLabel* title_;
    QLabel* text1_;
    QLabel* text2_;
    QLabel* text3_;
    QComboBox* choice_;
};

class UpdateChoicePage : public FirmwarePage {
    Q_OBJECT
public:
    UpdateChoicePage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                     WizardContext* context);
    void initActionPage() override;

public slots:
    void onSelectedUpdate(bool selected);

protected:
    bool applyAction() override;
};

// The file page's values for the LCD wizard's current choice.
FirmwareMember LcdFirmwareMember();

} // namespace wizard
