#pragma once

// e^x for x <= 0 from additions, multiplications and an exact scaling by a
// power of two only, so that the acceptance test gives the same answer in
// every build (library exp may differ in the last bit between versions).
// Relative error below 1e-15 over [-700, 0]; 0 below that.
double portableExp(double x);

// e^x for x in [-40, 0] (0 below) by linear interpolation in a table of
// portableExp at steps of 1/256: relative error below 3e-6, a few
// nanoseconds per call, and the same in every build. For the acceptance
// test, where a probability needs no more digits than that.
double tableExp(double x);
