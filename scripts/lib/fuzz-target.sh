# Sourced by scripts/fuzz: one fuzz target's run. Needs $out (the folder of
# the runs), $seconds and $WENDAR_ROOT.

# Copies the seed files of one target into its working corpus.
gather_seeds() {
  local name=$1 corpus=$2 pattern file
  [[ -d tests/fuzz/$name/corpus ]] && cp -r tests/fuzz/"$name"/corpus/. "$corpus/"
  [[ -d tests/fuzz/$name/failures ]] && cp -r tests/fuzz/"$name"/failures/. "$corpus/"
  while read -r target patterns; do
    [[ $target == "$name" ]] || continue
    for pattern in $patterns; do
      pattern=${pattern/#town\//$out/town/}
      # data/ is the real data of WENDAR_TEST_DATA, read in place when it is there.
      if [[ $pattern == data/* ]]; then
        [[ -n ${WENDAR_TEST_DATA:-} ]] || continue
        pattern=$WENDAR_TEST_DATA/${pattern#data/}
      fi
      for file in $pattern; do
        [[ -f $file ]] && cp "$file" "$corpus/$(echo "$file" | tr '/' '_')"
      done
    done
  done < <(grep -v '^#' tests/fuzz/seeds.txt)
  return 0
}

# run_target NAME [PROGRAM]: runs the target (by default the libFuzzer build's) from its seeds and prints one line
# on it; fails when it found something, could not start or ended with an error.
run_target() {
  local name=$1 dir="$out/$1"
  local program=${2:-$WENDAR_ROOT/build/libfuzzer/tests/fuzz/$name/fuzz_$name}
  mkdir -p "$dir/corpus" "$dir/findings" "$dir/scratch"
  gather_seeds "$name" "$dir/corpus"
  # A target runs in a scratch folder of its own, so that files it makes stay there.
  # A target that needs a data set to read its input beside is given the town's, unless told another.
  local status=0
  (cd "$dir/scratch" && QT_QPA_PLATFORM=offscreen FUZZ_MAP="${FUZZ_MAP:-$out/town/maps}" "$program" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/findings/" "$dir/corpus" > "$dir/run.log" 2>&1) || status=$?
  local stats
  stats=$(grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$dir/run.log" | awk '{print $2}' | paste -sd' ') || true
  local cov
  cov=$(grep -oE 'cov: [0-9]+' "$dir/run.log" | tail -1 | awk '{print $2}') || true
  if compgen -G "$dir/findings/*" > /dev/null; then
    echo "FOUND $name: $(ls "$dir/findings" | paste -sd' ') (log: $dir/run.log)"
    return 1
  fi
  # Without findings a run ends by itself with 0; anything else (a program that is missing or cannot start, a
  # corpus it cannot read, a crash outside the inputs) fails the target.
  if ((status != 0)); then
    echo "FAILED $name: ended with status $status (log: $dir/run.log)"
    tail -n 5 "$dir/run.log" | sed 's/^/  /'
    return 1
  fi
  echo "ok $name: runs/rss_mb $stats, coverage ${cov:-?}"
}
