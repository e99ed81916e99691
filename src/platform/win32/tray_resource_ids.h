#pragma once
// Resource numbers of the program's pictures; read by C++ and by the resource compiler.
// The base picture has the lowest number so that Explorer shows it as the program's icon.
#define VEL_IDI_BASE 1
#define VEL_IDI_STATE0 101
#define VEL_IDI_STATE1 102
#define VEL_IDI_STATE2 103
