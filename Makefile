# Every target builds through a preset of CMakePresets.json, each in its own tree (build/ for
# Linux, build-dos/, build-web/, ...), and installs what it needs first (tools/deps.sh).
# `make help` lists the targets.
PROGRAM ?= cullcube
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
MAKEFLAGS += --no-print-directory

# $(call preset,CONFIGURE-PRESET[,BUILD-PRESET]): configures a tree and builds it.
preset = JOBS=$(JOBS) tools/preset.sh $(1) $(2)

.PHONY: all build run test pictures bench fuzz dos run-dos web-site web asan lto x87 clean help

all: build

build: ## the Linux programs and their tests, in build/ (what `make` alone does)
	@tools/deps.sh build
	@$(call preset,linux)

help: ## this list
	@echo "make TARGET, where TARGET is:"
	@sed -n 's/^\([a-z0-9-]*\):.*## \(.*\)/\1|\2/p' $(MAKEFILE_LIST) | \
	  awk -F'|' '{ printf "  %-10s %s\n", $$1, $$2 }'
	@echo "Settings: PROGRAM=$(PROGRAM) JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TARGETS=... BENCH_STRICT=1"

check_program = case "$(PROGRAM)" in wirecube|facecube|cullcube) ;; \
  *) echo "make $@: PROGRAM is wirecube, facecube or cullcube, not '$(PROGRAM)'" >&2; exit 2 ;; esac

run: ## builds and shows PROGRAM (cullcube; or wirecube, facecube); any key ends it
	@$(check_program)
	@tools/deps.sh build
	@$(call preset,linux,linux --target $(PROGRAM))
	@tools/run.sh build $(PROGRAM)

test: ## builds everything and runs every test, DOSBox and Chromium included
	@tools/deps.sh test
	@$(call preset,linux)
	@JOBS=$(JOBS) ctest --preset linux -j $(JOBS)

pictures: build ## records the pictures of docs/ and docs/how-a-frame-is-made.md
	@tools/pictures.sh build

bench: ## the benchmarks, into docs/benchmarks.md (BENCH_STRICT=1: a missed target fails)
	@tools/deps.sh bench
	@$(call preset,bench)
	@$(call preset,dos,dos-bench)
	@$(call preset,web)
	@bench/run.sh build-bench build-web/site

fuzz: ## each libFuzzer target for FUZZ_SECONDS (60) s, in build-fuzz/ (FUZZ_TARGETS: some)
	@tools/deps.sh fuzz
	@$(call preset,fuzz)
	@tools/fuzz.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

dos: ## WIRECUBE.EXE, FACECUBE.EXE and CULLCUBE.EXE for a 386 with a 387, in build-dos/
	@tools/deps.sh dos
	@$(call preset,dos)

run-dos: ## runs PROGRAM in DOSBox (cullcube; or wirecube, facecube)
	@$(check_program)
	@$(MAKE) dos
	@tools/deps.sh run-dos
	@tools/run-dos.sh build-dos $(PROGRAM)

web-site: ## the static web site of the three programs, in build-web/site/
	@tools/deps.sh web
	@$(call preset,web)
	@echo "The site is in build-web/site/"

web: web-site ## builds the site and serves it on this machine (the address is printed)
	@tools/web.sh serve build-web

asan: ## the unit tests and golden frames under ASan and UBSan, in build-asan/
	@tools/deps.sh unit
	@$(call preset,asan)
	@ctest --preset asan -j $(JOBS)

lto: ## the whole-program build, where a name defined twice differently fails, in build-lto/
	@tools/deps.sh unit
	@$(call preset,lto)

x87: ## the three programs for 32-bit Linux on the x87, as the DOS tests compare, in build-x87/
	@tools/deps.sh x87
	@$(call preset,x87)

clean: ## removes every build tree
	rm -rf build build-asan build-lto build-x87 build-dos build-web build-fuzz build-bench
