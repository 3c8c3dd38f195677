// The motor controller as the simulated camera plays it: the lens motors go to the step of each
// absolute move (79 zoom, 80 focus, 81 iris) and report it into Motor.<axis>.CurrPos on each
// refresh (83, 84, 85), without the modified mark, as the real controller does. An axis not
// moved since the start reports the position the store held.
#pragma once

void simulated_motor_command(int code, int a1);
// Forgets every move: the next camera starts from its stored positions.
void simulated_motor_reset();
