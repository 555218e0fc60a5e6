#pragma once

// e^x for x <= 0 from additions, multiplications and an exact scaling by a
// power of two only, so that the acceptance test gives the same answer in
// every build (library exp may differ in the last bit between versions).
// Relative error below 1e-15 over [-700, 0]; 0 below that.
double portableExp(double x);
