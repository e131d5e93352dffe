#pragma once

#include <QString>

// Statements sent to the engine as they are, named once for the windows that
// run them and for the benchmarks that time them.

// The picker's list of exams: every exam whose examining doctor is on file,
// newest exam date first. The second "nome" reaches the data set as "nome_1".
inline QString ExamsListStatement() {
    return QStringLiteral(
        "select dataexame, codigoexame, nf, bddid.nome,  medico.nome, medico from eco, bddid, "
        "medico where nf = eco.codigopaciente and medico.codigo = executor order by dataexame "
        "desc");
}
