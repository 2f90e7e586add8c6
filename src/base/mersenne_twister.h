#ifndef BASE_MERSENNE_TWISTER_H_
#define BASE_MERSENNE_TWISTER_H_

// The process-wide MT19937 generator, bit for bit the reference mt19937ar.
// It seeds itself with the reference default seed 5489 on the first draw and
// is never reseeded, so a fresh process always yields the same sequence,
// starting 3499211612, and the sequence runs on across all callers.
//
// Not locked: draw from one thread at a time.

// The next 32-bit output (0 to 4294967295).
unsigned long genrand_int32();

// The next output mapped onto the closed interval [0, 1].
double genrand_real1();

#endif  // BASE_MERSENNE_TWISTER_H_
