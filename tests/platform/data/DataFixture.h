/*
 * Builds a small clinic file for the data-set tests and the objects that read it. SetUp first
 * seeds the tables through StoredDatabase, outside the data layer, then creates a database named
 * "DB" on the alias, a patient table ordered by IDX_NOME, and an exam table bound to the patients'
 * data source as a detail keyed on NF. Tests compare what the data layer shows with FileValue,
 * which reads the file directly, and turn exceptions into message text with ErrorOf.
 */
#pragma once

#include "platform/core/Exceptions.h"
#include "platform/data/DataSource.h"
#include "platform/data/Database.h"
#include "platform/data/Query.h"
#include "platform/data/Table.h"
#include "support/StoredDatabase.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

// A small clinic: patients in name order, their exams as a detail, doctors
// filtered on the active ones.
class DataFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The alias folder must exist before Exec, because every direct read or write opens the
        // file in it.
        folder = env.AddAlias(QStringLiteral("Teste"));
        // NF 1 to 4 go to SILVA, ANA, bruno and Álvaro in insert order. The tests see the index
        // order ANA, bruno, SILVA, Álvaro. Patient 1 has two exams, patient 2 has one and bruno
        // has none; DRA. REIS is the only inactive doctor.
        Exec(R"(
            CREATE TABLE paciente (NF INTEGER PRIMARY KEY AUTOINCREMENT, NOME VARCHAR(50), DNASC TIMESTAMP);
            CREATE INDEX IDX_NOME ON paciente (NOME COLLATE NOCASE, NF);
            CREATE TABLE exame (CodigoPaciente FLOAT, CodigoExame TIMESTAMP, Peso SMALLINT,
                                DataExame DATE, Nota TEXT, Pago BOOLEAN);
            CREATE INDEX exame_paciente ON exame (CodigoPaciente);
            CREATE TABLE medico (CODIGO INTEGER PRIMARY KEY AUTOINCREMENT, NOME VARCHAR(50), ACTIVO BOOLEAN);
            INSERT INTO paciente (NOME, DNASC) VALUES ('SILVA', '2024-06-01 00:00:00.000'),
                ('ANA', '2020-02-29 08:15:00.000'), ('bruno', NULL), ('Álvaro', '2019-01-01 00:00:00.000');
            INSERT INTO exame VALUES (1, '2024-12-01 09:00:00.000', 3500, '2024-12-01', 'primeiro', 0),
                (1, '2024-12-20 10:00:00.250', 4100, '2024-12-20', 'segundo', 1),
                (2, '2024-11-11 11:11:11.111', 999, '2024-11-11', NULL, NULL);
            INSERT INTO medico (NOME, ACTIVO) VALUES ('DR. COSTA', 1), ('DRA. REIS', 0), ('DR. LIMA', 1);
        )");
        db = std::make_unique<TDatabase>(nullptr, QStringLiteral("Database2"));
        db->AliasName = QStringLiteral("Teste");
        // The tables below refer to "DB", the name set here, not to the alias.
        db->SetDatabaseName(QStringLiteral("DB"));

        pacSource = new TDataSource(nullptr, QStringLiteral("DataSourcePac"));
        pac = new TTable(nullptr, QStringLiteral("TablePac"));
        pac->DatabaseName = QStringLiteral("DB");
        pac->TableName = QStringLiteral("Paciente.DB");
        pac->IndexName = QStringLiteral("IDX_NOME");
        // Each field is created with its table as first argument, and TearDown deletes none of
        // them.
        nf = new TAutoIncField(pac, QStringLiteral("TablePacNF"), QStringLiteral("NF"));
        nome = new TStringField(pac, QStringLiteral("TablePacNOME"), QStringLiteral("NOME"), 50);
        dnasc = new TDateTimeField(pac, QStringLiteral("TablePacDNASC"), QStringLiteral("DNASC"));
        pacSource->SetDataSet(pac);

        exam = new TTable(nullptr, QStringLiteral("TableExame"));
        exam->DatabaseName = QStringLiteral("DB");
        exam->TableName = QStringLiteral("exame.db");
        // Together with MasterFields, this limits the exams to those whose CodigoPaciente equals
        // the current patient's NF.
        exam->IndexFieldNames = QStringLiteral("CodigoPaciente");
        exam->SetMasterSource(pacSource);
        exam->MasterFields = QStringLiteral("NF");
        codigoPaciente = new TFloatField(exam, QStringLiteral("TableExameCodigoPaciente"),
                                         QStringLiteral("CodigoPaciente"));
        // Required, so a post without a patient key is refused, as the required-field test checks.
        codigoPaciente->SetRequired(true);
        codigoExame = new TDateTimeField(exam, QStringLiteral("TableExameCodigoExame"),
                                         QStringLiteral("CodigoExame"));
        peso = new TSmallintField(exam, QStringLiteral("TableExamePeso"), QStringLiteral("Peso"));
        peso->SetDisplayFormat(QStringLiteral("###,###"));
        dataExame = new TDateField(exam, QStringLiteral("TableExameDataExame"),
                                   QStringLiteral("DataExame"));
        nota = new TMemoField(exam, QStringLiteral("TableExameNota"), QStringLiteral("Nota"));
        pago = new TBooleanField(exam, QStringLiteral("TableExamePago"), QStringLiteral("Pago"));
        examSource = new TDataSource(nullptr, QStringLiteral("DataSourceExame"));
        examSource->SetDataSet(exam);
    }

    void TearDown() override {
        // The detail and its source go first, while the master source they refer to still exists;
        // the database goes last.
        delete examSource;
        delete exam;
        delete pacSource;
        delete pac;
        db.reset();
    }

    // Each call opens its own StoredDatabase on the folder, so it sees only what has actually been
    // written to the file.
    void Exec(const char* sql) { StoredDatabase(folder).Exec(QString::fromUtf8(sql)); }

    // A value read straight from the file, beside the data layer.
    QString FileValue(const char* sql) {
        const QList<QVariant> row = StoredDatabase(folder).TextRow(QString::fromUtf8(sql));
        if (row.isEmpty())
            return QStringLiteral("<no row>");
        // The two markers keep "no row" and NULL apart from a stored empty text.
        return row.first().isNull() ? QStringLiteral("<null>") : row.first().toString();
    }

    QStringList Names(TDataSet* ds, TField* field) {
        QStringList out;
        // The walk ends at Eof, so the cursor is left past the last row, not where it started.
        ds->First();
        while (!ds->Eof()) {
            out << field->AsString();
            ds->Next();
        }
        return out;
    }

    TestEnvironment env;
    QString folder;
    std::unique_ptr<TDatabase> db;
    TTable* pac = nullptr;
    TDataSource* pacSource = nullptr;
    TField *nf = nullptr, *nome = nullptr, *dnasc = nullptr;
    TTable* exam = nullptr;
    TDataSource* examSource = nullptr;
    TField *codigoPaciente = nullptr, *codigoExame = nullptr, *peso = nullptr, *dataExame = nullptr,
           *nota = nullptr, *pago = nullptr;
};

// The message of the exception that `f` throws, or "<no error>".
template <class F> QString ErrorOf(F&& f) {
    // Only Exception and its subclasses are caught; anything else propagates out of the test.
    try {
        f();
    } catch (const Exception& e) {
        return e.Message;
    }
    return QStringLiteral("<no error>");
}
