#include "problem.h"

namespace Corvella {

void AppendProblem(ProblemList &list, Problem &&problem)
{
    // A record may have several findings: the line of the same finding about the record before
    // stands among the last few.
    constexpr qsizetype LookBack = 8;
    if (problem.record > 0 && problem.identifier.isEmpty()) {
        for (qsizetype i = list.size() - 1; i >= 0 && i >= list.size() - LookBack; --i) {
            Problem &line = list[i];
            if (line.record > 0 && line.record + line.records == problem.record && line.identifier.isEmpty() &&
                line.kind == problem.kind && line.tag == problem.tag && line.text == problem.text) {
                line.records += problem.records;
                return;
            }
        }
    }
    list.append(std::move(problem));
}

} // namespace Corvella
