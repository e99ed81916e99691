# make test: set up, build everything, run every test.  make run: the panel in the demo environment.
.PHONY: setup native windows test run clean

setup:
	@tools/setup.sh

native: setup
	cmake --preset native
	cmake --build --preset native

windows: setup
	cmake --preset windows
	cmake --build --preset windows

test: native windows
	@printf 'subdirs("native")\nsubdirs("windows")\n' > build/CTestTestfile.cmake
	tools/wine.sh --prepare
	ctest --test-dir build --output-on-failure

run: windows
	tools/run_demo.sh

clean:
	rm -rf build
