# make test: set up, build everything, run every test.  make run: the panel in the demo environment.
# make bench: measured figures against their references in one run, one table (not part of make test).
# make fuzz: each fuzz target for FUZZ_SECONDS from its corpus; findings go to build/fuzz/findings/.
.PHONY: setup native windows fuzz-build fuzz test run bench clean

FUZZ_SECONDS ?= 600
FUZZ_TARGETS ?= response cookies url text

setup:
	@tools/setup.sh

native: setup
	cmake --preset native
	cmake --build --preset native

windows: setup
	cmake --preset windows
	cmake --build --preset windows

fuzz-build: setup
	cmake --preset fuzz
	cmake --build --preset fuzz

fuzz: fuzz-build
	@failed=; for t in $(FUZZ_TARGETS); do \
	  fuzz/run.sh build/fuzz/fuzz/fuzz_$$t $$t $(FUZZ_SECONDS) build/fuzz || failed="$$failed $$t"; \
	done; if [ -n "$$failed" ]; then echo "findings in:$$failed (see build/fuzz/findings/)"; exit 1; fi

# The fuzz build's tests replay each corpus and fuzz each target for a few seconds. The tests
# run as one session (tools/session.sh): a virtual display of their own, and no display, Wine
# server or program of theirs outlives them, also after a failure or Ctrl+C.
test: native windows fuzz-build
	@printf 'subdirs("native")\nsubdirs("windows")\nsubdirs("fuzz")\n' > build/CTestTestfile.cmake
	tools/session.sh --new-display sh -c 'tools/wine.sh --prepare && ctest --test-dir build --output-on-failure'

run: windows
	tools/run_demo.sh

bench: setup
	bench/run.sh

clean:
	rm -rf build
