/*
 * Walks an exception's chain of wrapped causes down to the innermost one.
 */
#include "base/Exception.h"

const Exception& Exception::BaseException() const
{
    const Exception* e = this;
    while (e->FInner) e = e->FInner.get();
    return *e;
}
