# Two entry points: `make run` starts the application, `make test` runs every
# test suite. Both install whatever is missing first.
BUILD ?= build
SHELL := /bin/bash

.PHONY: run test deps build frontend native bench fuzz fuzz-bank

deps:
	@bash scripts/install-deps.sh

frontend: deps
	@npm run --silent build

native: frontend
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@ninja -C $(BUILD) wendrosil wendrosil_tests

build: native

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exec $(BUILD)/wendrosil; \
	 else echo "No display found: starting in browser mode. Open the address below in a browser."; \
	      exec $(BUILD)/wendrosil --serve; fi

test: build
	@bash scripts/run-tests.sh $(BUILD)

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
	@ninja -C $(BUILD) wendrosil_bench_bank
	@$(BUILD)/wendrosil_bench_bank
	@ninja -C $(BUILD) wendrosil_bench_sql
	@command -v hledger >/dev/null || apt-get install -y hledger
	@npx vitest run --config bench/vitest.config.ts
	@npx vitest bench --run src/sales/returns.bench.ts

# The bank statement paths under fuzzing, FUZZ_SECONDS (60) for each target.
fuzz-bank: deps
	@bash scripts/fuzz-bank.sh

fuzz: fuzz-bank
