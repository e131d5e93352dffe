#pragma once

#include "platform/report/Report.h"

// The exam report: the current patient, exam, exam type and examining
// doctor of the data module on an A4 page (more when the text is long).
class TRelatorio : public TQuickRep {
    Q_OBJECT
public:
    explicit TRelatorio(QObject* owner = nullptr);

    TQRBand* PageFooterBand1 = nullptr;
    TQRBand* PageHeaderBand1 = nullptr;
    TQRBand* TitleBand1 = nullptr;
    TQRBand* DetailBand1 = nullptr;
    TQRChildBand* ChildBand1 = nullptr;

    void QRDBText4Print(QObject* sender, QString& value);
    void QRDBText5Print(QObject* sender, QString& value);
    void QRDBText3Print(QObject* sender, QString& value);
    void QRLabel9Print(QObject* sender, QString& value);

private:
    void declareBands();
    void declareElements();
};

extern TRelatorio* Relatorio;
