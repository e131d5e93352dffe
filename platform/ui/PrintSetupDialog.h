#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The print set-up: a printer of the system with what it tells of itself,
// its paper and orientation, and a number of copies. No page range, no
// selection, no printing to a file; every text in Portuguese. OK gives the
// choices to the printer it was opened on; Cancel leaves it as it was.
class TPrintSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPrintSetupDialog(QPrinter* printer, QWidget* parent = nullptr);

    void accept() override;

private:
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
    QPushButton* ok_ = nullptr;
};
