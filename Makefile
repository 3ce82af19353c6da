# The front door: `make run` and `make test` install what is missing, build,
# and start the program or run every test.

.PHONY: all deps configure build run test check-sanitize screenshots clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default

run: build
	@./scripts/run.sh

test: build
	@ctest --preset default

check-sanitize: deps
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize
	@ctest --preset sanitize

screenshots: build
	@./scripts/screenshots.sh

clean:
	@rm -rf build build-bench build-sanitize
