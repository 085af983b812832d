# The two everyday commands: `make run` shows the cube, `make test` runs every test.
BUILD ?= build
# Benchmarks build on their own, optimised as users build, whatever BUILD was configured as.
BENCH_BUILD ?= build-bench
PROGRAM ?= cullcube
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
MAKEFLAGS += --no-print-directory
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
DOS_BUILD ?= build-dos
# The web build: Emscripten, a tree of its own; the site lands in $(WEB_BUILD)/site/.
WEB_BUILD ?= build-web

.PHONY: all build run test bench pictures fuzz clean dos run-dos web web-site

all: build

build:
	@tools/deps.sh build
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run:
	@case "$(PROGRAM)" in wirecube|facecube|cullcube) ;; \
	  *) echo "make run: PROGRAM is wirecube, facecube or cullcube, not '$(PROGRAM)'" >&2; exit 2 ;; esac
	@tools/deps.sh build
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM)
	@tools/run.sh $(BUILD) $(PROGRAM)

pictures: build
	@tools/pictures.sh $(BUILD)

test:
	@tools/deps.sh test
	@cmake -S . -B $(BUILD) -DCUBES_WEB_SITE=$(abspath $(WEB_BUILD))/site $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@JOBS=$(JOBS) tools/web.sh site $(WEB_BUILD) >/dev/null
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench:
	@tools/deps.sh bench
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target cubes_bench
	@JOBS=$(JOBS) tools/web.sh site $(WEB_BUILD) >/dev/null
	@bench/run.sh $(BENCH_BUILD) $(WEB_BUILD)/site

# libFuzzer needs clang: its own build tree, FUZZ_SECONDS per target (FUZZ_TARGETS to pick).
fuzz:
	@tools/deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@tools/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The DOS executables: a build tree of their own, for a 386 with a 387 (clang, lld, nasm).
dos:
	@tools/deps.sh dos
	@cmake -S platform/dos -B $(DOS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/tools/dos-toolchain.cmake >/dev/null
	@cmake --build $(DOS_BUILD) -j $(JOBS)

run-dos:
	@case "$(PROGRAM)" in wirecube|facecube|cullcube) ;; \
	  *) echo "make run-dos: PROGRAM is wirecube, facecube or cullcube, not '$(PROGRAM)'" >&2; exit 2 ;; esac
	@$(MAKE) dos
	@tools/deps.sh run-dos
	@tools/run-dos.sh $(DOS_BUILD) $(PROGRAM)

# The three programs in a web page: `make web-site` builds the static site, `make web` serves it
# on this machine (the address is printed; Ctrl-C stops).
web-site:
	@tools/deps.sh web
	@JOBS=$(JOBS) tools/web.sh site $(WEB_BUILD)

web: web-site
	@tools/web.sh serve $(WEB_BUILD)

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(DOS_BUILD) $(WEB_BUILD)
