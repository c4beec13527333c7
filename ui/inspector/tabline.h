/* The inspector window's "tab" and "tarn.line" boxes. */
#pragma once

namespace inspector {

void tabline_classes();

} // namespace inspector
