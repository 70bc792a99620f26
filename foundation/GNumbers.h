#pragma once

// Amounts closer to zero than this count as zero everywhere in the suite.
inline constexpr double FltEpsilon = 1e-8;

// a to the power n by n multiplications in 32-bit integers (1 for n <= 0).
int IntPow(int a, int n);
int PowerOf10(int n);

bool FltIsZero(double x);
bool FltIsPositive(double x);
bool FltIsNegative(double x);

// The rounding routines reproduce, bit for bit, the results of the 80-bit
// extended arithmetic (64-bit significand, round to nearest even after every
// step) that stored amounts were computed with, on any machine.

// Half away from zero to Decimals places (a negative count means 0).
double FltRound(double P, int Decimals);
// FltRound(FltRound(b) - FltRound(a)), all to Decimals places.
double FltRoundedDiff(int Decimals, double a, double b);
bool FltEqual(double P1, double P2, int Decimals);
// direction -1 down, 0 nearest (a tie to even, after adding 1e-15), 1 up;
// any other direction or an increment of 0 leaves P (plus 1e-15).
double FltRoundToIncrement(double P, int direction, double increment);

// The smaller and the larger of two values.
double FltMin(double F1, double F2);
double FltMax(double F1, double F2);

// A Currency value, a 64-bit count of ten-thousandths, from a double as the
// platform converts one: the double times 10000 in extended precision,
// rounded to nearest, a tie to even. False for a value out of range or not
// finite (units is then left alone).
bool FltToCurrencyUnits(double value, long long& units);
