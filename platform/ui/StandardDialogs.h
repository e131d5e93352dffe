#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <memory>

class QPrinter;

// The system's print dialog. Its printer is made the first time the dialog
// runs, so that start-up does not wait for the printing system.
class TPrintDialog : public QObject {
    Q_OBJECT
public:
    TPrintDialog(QObject* owner, const QString& name);
    ~TPrintDialog() override;

    // Modal; true when the user confirms.
    bool Execute();
    QPrinter* Printer();

private:
    std::unique_ptr<QPrinter> printer_;
};

// A font dialog that is never opened: its font keeps the style the style
// buttons apply, between clicks.
class TFontDialog : public QObject {
    Q_OBJECT
public:
    TFontDialog(QObject* owner, const QString& name);
    QFont Font;
};
