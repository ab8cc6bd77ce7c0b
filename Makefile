# Two entry points: `make run` starts the application, `make test` runs every
# test suite. Both install whatever is missing first.
BUILD ?= build
# A second build folder: the native tests and the fuzz targets built with clang
# under AddressSanitizer and UndefinedBehaviorSanitizer (native/cmake/sanitize.cmake).
SANITIZE_BUILD ?= build-sanitize
FUZZ_SECONDS ?= 120
KILLS ?= 1000
SHELL := /bin/bash

.PHONY: run test deps build frontend configure native sanitize bench bench-sync bench-server-sync bench-snapshot fuzz fuzz-bank crash-test

deps:
	@bash scripts/install-deps.sh

# The front end is built again only when one of its sources changed, so an
# unchanged tree leaves dist/ as it is and nothing downstream is rebuilt.
FRONTEND_STAMP := $(BUILD)/frontend.stamp
FRONTEND_SOURCES := $(shell find src public -type f 2>/dev/null) index.html vite.config.ts tsconfig.json \
	package.json package-lock.json
$(FRONTEND_STAMP): $(FRONTEND_SOURCES) | deps
	@npm run --silent build
	@mkdir -p $(BUILD) && touch $@

frontend: $(FRONTEND_STAMP)
	@[ -f dist/index.html ] || { npm run --silent build && touch $(FRONTEND_STAMP); }

# CMake is configured once; after that ninja configures again by itself when
# a CMake file or the set of sources changes.
configure: frontend
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Running needs the application only; the test programs belong to `make test`.
native: configure
	@ninja -C $(BUILD) wendrosil

build: configure
	@ninja -C $(BUILD) wendrosil wendrosil_tests wendrosil_process_tests wendrosil_crash_driver wendrosil_fault_matrix wendrosil-server wendrosil_server_tests

run: native
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exec $(BUILD)/wendrosil; \
	 else echo "No display found: starting in browser mode. Open the address below in a browser."; \
	      exec $(BUILD)/wendrosil --serve; fi

sanitize: frontend
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DWENDROSIL_SANITIZE=ON >/dev/null
	@ninja -C $(SANITIZE_BUILD) wendrosil wendrosil_tests fuzz_targets

# Compiles both builds and runs every suite in the order that suits a small
# machine (see the script); it ends with each suite's time and "N passed, N failed".
test: frontend
	@bash scripts/run-tests.sh $(BUILD) $(SANITIZE_BUILD)

# KILLS kills of a running back end in the middle of its writes (make test runs
# 50), then the fault matrix at every position (make test runs a spread).
crash-test: build
	@$(BUILD)/wendrosil_crash_driver --program $(BUILD)/wendrosil --kills $(KILLS)
	@FAULT_POSITIONS=all $(BUILD)/wendrosil_fault_matrix

# Each fuzz target for FUZZ_SECONDS (make test gives them two minutes in all),
# then the seed-mutation run of the front end's statement readers.
fuzz: sanitize
	@bash scripts/run-fuzz.sh $(SANITIZE_BUILD) $(FUZZ_SECONDS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz-bank.sh

# Applying other computers' change sets and undoing and replaying this
# computer's outbox at 1,000, 10,000 and 100,000, with the growth between sizes.
bench-sync: build
	@ninja -C $(BUILD) wendrosil_bench_sync_apply
	@$(BUILD)/wendrosil_bench_sync_apply

# The account server's change sets: pushes and pulls of 1,000 and 10,000 sets
# and a 256 MiB snapshot up and down, beside SQLite's C API doing the same.
bench-server-sync: build
	@ninja -C $(BUILD) wendrosil_bench_server_sync
	@$(BUILD)/wendrosil_bench_server_sync 2>/dev/null

# A shared company's snapshot of a 2 GB company file: sealed and uploaded to
# the account server, then downloaded and opened, with the peak memory.
bench-snapshot: build
	@WENDROSIL_SNAPSHOT_MB=2048 $(BUILD)/wendrosil_process_tests --gtest_filter='SnapshotFigures.*'

bench: build
	@ninja -C $(BUILD) wendrosil_bench_company
	@$(BUILD)/wendrosil_bench_company
	@ninja -C $(BUILD) wendrosil_bench_ledger
	@$(BUILD)/wendrosil_bench_ledger
	@ninja -C $(BUILD) wendrosil_bench_attachments
	@$(BUILD)/wendrosil_bench_attachments
	@ninja -C $(BUILD) wendrosil_bench_spreadsheet
	@$(BUILD)/wendrosil_bench_spreadsheet
	@node bench/bridge-roundtrip.mjs
	@node bench/startup.mjs
	@ninja -C $(BUILD) wendrosil_bench_bank
	@$(BUILD)/wendrosil_bench_bank
	@ninja -C $(BUILD) wendrosil_bench_sql
	@command -v hledger >/dev/null || apt-get install -y hledger
	@npx vitest run --config bench/vitest.config.ts
	@npx vitest bench --run src/sales/returns.bench.ts
	@ninja -C $(BUILD) wendrosil_bench_million
	@$(BUILD)/wendrosil_bench_million $(BUILD)/bench-cache $(BUILD)/wendrosil

# The bank statement paths alone: their fuzz targets, then the front end's
# statement readers, FUZZ_SECONDS each.
fuzz-bank: sanitize
	@FUZZ_TARGETS="imported_line_fuzz read_file_fuzz" bash scripts/run-fuzz.sh $(SANITIZE_BUILD) $(FUZZ_SECONDS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz-bank.sh

# A load run through the bridge on loopback (bounded: LOAD_SECONDS, 1,000
# calls in flight); prints figures only.
LOAD_SECONDS ?= 60
.PHONY: load
load: native
	@node bench/load-run.mjs $(LOAD_SECONDS) 1000

# The account server under 200 clients signing in and making signed requests,
# on SQLite and on two processes sharing PostgreSQL, then under floods of
# oversized bodies, 1,000 slow connections and bursts of sign-ins beside one
# normal client; prints figures only.
.PHONY: server-load
server-load: build
	@node bench/server-load.mjs $(LOAD_SECONDS) 200
