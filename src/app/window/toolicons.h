#pragma once

#include <QIcon>

namespace Corvella {

// The pictures of the window's tool buttons, drawn in code.
enum class ToolIconKind { FontSelect, TreeRefresh, TreeExpand, TreeCollapse, RecordRefresh, AutoResize, Cancel, Copy, Save, ReadEverything, Mark };

// A 16 x 16 picture in two states: coloured when the button is enabled, grey when disabled.
QIcon ToolIcon(ToolIconKind kind);

} // namespace Corvella
