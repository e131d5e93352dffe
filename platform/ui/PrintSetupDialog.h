#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The print set-up: a printer of the system with what it tells of itself,
// its paper and orientation, and a number of copies; a page range (all
// pages, or from one page to another) only when asked for. No selection, no
// printing to a file; every text in Portuguese. OK gives the choices to the
// printer it was opened on; Cancel leaves it as it was.
class TPrintSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPrintSetupDialog(QPrinter* printer, QWidget* parent = nullptr,
                               bool offerPageRange = false);

    void accept() override;

private:
    QGroupBox* makePageRange();
    void showPrinter(int index);

    QPrinter* printer_;
    QComboBox* name_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* type_ = nullptr;
    QLabel* location_ = nullptr;
    QLabel* comment_ = nullptr;
    QComboBox* paper_ = nullptr;
    QRadioButton* portrait_ = nullptr;
    QRadioButton* landscape_ = nullptr;
    QSpinBox* copies_ = nullptr;
    QRadioButton* somePages_ = nullptr; // null without a page range
    QSpinBox* fromPage_ = nullptr;
    QSpinBox* toPage_ = nullptr;
    QPushButton* ok_ = nullptr;
};
