#!/usr/bin/env bash
# Fails when the simulation floors (elements, core, physics, solver,
# chemistry, simulation) use anything whose result may differ between x86-64
# processors, so that a scene steps to the same bits on every machine:
#   - the processor's reciprocal and reciprocal-square-root estimates
#     (rcp/rsqrt intrinsics or instructions) and the x87 transcendental
#     instructions: their results are not fixed bit for bit;
#   - the C library's transcendental functions (sin, expf, std::pow, ...) and
#     the <random> distributions built on them: glibc picks a variant per
#     processor at run time and the variants round differently (the
#     simulation uses core/det_math.h instead);
#   - pragmas or attributes that change floating-point optimisation in a file;
#   - build flags that let the compiler reassociate, approximate or fuse
#     (-ffast-math and its parts, -Ofast, -mrecip, -march=native), and a
#     build without -ffp-contract=off.
# Square root, division, fmod, fmin/fmax and rounding are exact and allowed.
#
# Usage: check-determinism.sh [LIBRARY.a ...]
# With the floors' built libraries as arguments it also reads their machine
# code (objdump) and the functions they call (nm), which catches what a
# header or a template brought in. Prints each offence; exit 1 if any.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
floors=(elements core physics solver chemistry simulation)
bad=0
offence() { echo "$1"; bad=1; }

libm='sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|sincos|exp|exp2|exp10|expm1|log|log2|log10|log1p|pow|cbrt|hypot|erf|erfc|lgamma|tgamma'
special='assoc_laguerre|assoc_legendre|beta|comp_ellint_[123]|cyl_bessel_[ijk]|cyl_neumann|ellint_[123]|expint|hermite|laguerre|legendre|riemann_zeta|sph_bessel|sph_legendre|sph_neumann|polar|arg'
distributions='normal|lognormal|exponential|gamma|weibull|extreme_value|chi_squared|cauchy|fisher_f|student_t|poisson|binomial|negative_binomial|geometric'
estimates='(v?rsqrt|v?rcp)(14|28)?[ps][sdh]|f(sin|cos|sincos|ptan|patan|2xm1|yl2x|yl2xp1)'
source_patterns=(
  "(?<![\\w.>])(std::|__builtin_)?($libm)[fl]?\\s*\\("  # library calls (not members such as v.exp())
  "\\bstd::($special)[fl]?\\s*\\("
  "\\bstd::($distributions)_distribution\\b"
  "\\b_mm\\w*_(rsqrt|rcp)\\w*"                         # estimate intrinsics
  "\\b__builtin_ia32_(rsqrt|rcp)\\w*"
  "\\b($estimates)\\b"                                 # the same in inline assembly
  "#\\s*pragma\\s+(GCC|clang)\\s+(optimize|fp)\\b"
  "#\\s*pragma\\s+STDC\\s+FP_CONTRACT\\s+(ON|DEFAULT)"
  "\\b(__attribute__\\s*\\(\\(\\s*|gnu::)(optimize|target)\\b"
)

# --- Sources: code only, comments blanked (line numbers kept) ------------------------
while IFS= read -r hit; do offence "$hit"; done < <(
  cd "$root" && find "${floors[@]/#/src/}" -name '*.h' -o -name '*.cpp' | sort |
    PATTERNS="$(printf '%s\n' "${source_patterns[@]}")" perl -ne '
      BEGIN { @p = map { qr/$_/ } split /\n/, $ENV{PATTERNS}; }
      chomp; my $file = $_; local $/; open my $in, "<", $file or die "$file: $!";
      my $code = <$in>;
      $code =~ s{/\*.*?\*/}{ "\n" x ($& =~ tr/\n//) }gse;  # block comments, keeping lines
      $code =~ s{//[^\n]*}{}g;
      my $n = 0;
      for my $line (split /\n/, $code, -1) { $n++; for (@p) { if ($line =~ $_) { print "$file:$n:$line\n"; last } } }')

# --- Build flags --------------------------------------------------------------------
flag_files=("$root/CMakeLists.txt")
while IFS= read -r f; do flag_files+=("$f"); done < <(
  find "$root/cmake" "$root/src" "$root/tests" "$root/tools" "$root/bench" "$root/fuzz" -name 'CMakeLists.txt' -o -name '*.cmake' 2>/dev/null | sort
  find "$root/scripts" "$root/.ci" -type f ! -name "$(basename "$0")" 2>/dev/null | sort)
flags='-ffast-math|-Ofast|-funsafe-math-optimizations|-fassociative-math|-freciprocal-math|-ffinite-math-only|-mrecip\b|-march=native|-ffp-contract=(fast|on)\b'
for f in "${flag_files[@]}"; do
  while IFS= read -r hit; do
    [ -n "$hit" ] && offence "${f#"$root"/}:$hit"
  done < <(grep -nE -- "($flags)" "$f" | grep -vE '^[0-9]+:\s*#' || true)
done
grep -qE '^\s*add_compile_options\(.*-ffp-contract=off' "$root/CMakeLists.txt" ||
  offence "CMakeLists.txt: the build must keep add_compile_options(-ffp-contract=off)"

# --- Built libraries: machine code and called functions -----------------------------
for lib in "$@"; do
  if [ ! -f "$lib" ]; then offence "$lib: no such library"; continue; fi
  while IFS= read -r hit; do
    [ -n "$hit" ] && offence "$(basename "$lib"): instruction: $hit"
  done < <(objdump -d -C --no-show-raw-insn "$lib" | awk -v re="^($estimates)\$" '
      /^[0-9a-f]+ <.*>:$/ { fn = substr($0, index($0, "<") + 1); sub(/>:$/, "", fn) }
      /^ +[0-9a-f]+:\t/ { split($0, f, "\t"); split(f[2], op, " "); if (op[1] ~ re) print f[2] " in " fn }' | sort | uniq)
  while IFS= read -r hit; do
    [ -n "$hit" ] && offence "$(basename "$lib"): calls $hit"
  done < <(nm -u "$lib" | awk '{print $NF}' | grep -E "^(__)?($libm)[fl]?(_finite)?$" | sort -u || true)
done

if [ "$bad" = 0 ]; then
  echo "determinism: the simulation floors use no estimate instruction, no library transcendental, no unsafe flag${1:+ (${#} libraries read)}"
fi
exit "$bad"
