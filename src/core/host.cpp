#include "host.h"

namespace Corvella {

int GaugeValue(qint64 index, qint64 total)
{
    if (total <= 0)
        return 0;
    // Exact rounding of index * 100 / total with halves to even, in integers.
    const qint64 numerator = index * 100;
    qint64 quotient = numerator / total;
    qint64 remainder = numerator % total;
    if (remainder < 0) {
        remainder += total;
        --quotient;
    }
    if (2 * remainder > total || (2 * remainder == total && (quotient % 2 != 0)))
        ++quotient;
    return int(quotient);
}

} // namespace Corvella
