// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/keyweaveresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the generated function at the scope it is used in, so it must
// not run inside a namespace.
void keyweaveInitResources()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(translations);
}
