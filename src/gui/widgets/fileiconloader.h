// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

// An icon read from its file the first time a picture of it is wanted, not when it is made. A
// window's icon is drawn only once the window is shown; reading the file at once, as QIcon does,
// would decode every size of it while a program that lives in the tray starts up.
//
// Every question about its pictures (sizes, pixmaps, painting) reads the file first and is answered
// as QIcon(fileName) would answer it; the file is read once. Like QIcon(fileName), the icon is not
// null before the file is read.
QIcon iconLoadedOnFirstUse(const QString& fileName);
