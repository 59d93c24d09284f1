# The README's two commands (demo, test); both set the machine up by themselves.
.PHONY: demo test build bench
demo:
	tools/demo.sh
test:
	tools/test.sh
build:
	tools/build.sh
bench:
	tools/bench.sh
