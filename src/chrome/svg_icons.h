#pragma once

// Our SVG pictures made into icons, rendered at each size the interface asks for (so they stay
// crisp at any scale), with no dependence on an icon-engine plugin being installed.

#include <QIcon>
#include <QString>

// The picture at `path` (":/icons/..."); a null icon when it cannot be read.
QIcon LoadSvgIcon(const QString& path);
