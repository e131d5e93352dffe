#pragma once

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/Table.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DateTimePicker.h"
#include "platform/ui/Forms.h"
#include "ui_Pesqt2.h"

#include <QIcon>

class QKeyEvent;

// The patient and exam picker: a modeless window with the patients by name
// and the exams of every day, newest first. "Selecionar" moves the shared
// patients table (and, from the exams page, the exams table) onto the row
// chosen; "Cancelar" moves nothing. It reads through a table and a query of
// its own and writes nothing.
class TFormT2Pesq : public TForm, public Ui::TFormT2Pesq {
    Q_OBJECT
public:
    // Builds the layout and its data components; the patients view opens
    // here, and a failure to open it ends the construction.
    explicit TFormT2Pesq(QWidget* parent = nullptr);
    ~TFormT2Pesq() override;

    TTable* TablePesq = nullptr;
    TField* TablePesqNF = nullptr;
    TField* TablePesqNOME = nullptr;
    TDataSource* DataSourcePesq = nullptr;
    TQuery* QueryPesq1 = nullptr;
    TField* QueryPesq1dataexame = nullptr;
    TField* QueryPesq1codigoexame = nullptr;
    TField* QueryPesq1nf = nullptr;
    TField* QueryPesq1nome = nullptr;
    TField* QueryPesq1nome_1 = nullptr;
    TField* QueryPesq1medico = nullptr;
    TDataSource* DataSourcePesq1 = nullptr;

    void FormCreate(QObject* sender);
    // Each activation: the patients are read again; on the exams page the
    // list runs again and stands on the newest exam.
    void FormActivate(QObject* sender);
    void Edit1Change(QObject* sender);
    void DataChange(QObject* sender);
    void SpeedButton1Click(QObject* sender);
    void BitBtn1Click(QObject* sender);
    // Enter selects; the key itself goes on unchanged.
    void Edit1KeyPress(QObject* sender, QChar& key);
    void DBGrid1DblClick(QObject* sender);
    void BitBtn2Click(QObject* sender);

    // Shows the window, or raises it when it is open already.
    void Show();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void declareDataComponents();
    void setUpGrids();
};

extern TFormT2Pesq* FormT2Pesq;
