// The reference executable: the same run as tessarel, on the plain forms.
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

#include "Alignment.h"
#include "Network.h"
#include "RunOptions.h"

int main(int argc, char** argv)
{
    try {
        RunOptions options;
        // The two network paths come before the options, so argc must be at least 3: the program
        // name, argv[1] and argv[2].
        if (argc < 3) {
            std::cout << "There should be two files as input!" << std::endl;
            return 255;
        }
        if (!readOptions(argc, argv, options))
            return 255;
        std::cout << "\n=============== Tessarel ==================\n" << std::flush;

        Network first(argv[1]);
        Network second(argv[2]);
        first.makeSkeleton(options.degreeLimit);
        second.makeSkeleton(options.degreeLimit);

        Alignment alignment(first, second);
        // With alpha 1 the similarity file is neither required nor read, even if one was named.
        // With another value, such as 0.7, an empty file name ends the run through the catch
        // below.
        if (options.alpha != 1) {
            if (options.similarityFile.empty())
                throw std::invalid_argument("a similarity file is needed unless -a is 1");
            alignment.readblast(options.similarityFile);
        }
        alignment.align(options.lambda, options.alpha);

        const std::string outputPrefix = std::string(argv[1]) + "-" + argv[2];
        alignment.outputEvaluation(outputPrefix);
        alignment.outputAlignment(outputPrefix);
        return 0;
    } catch (const std::exception&) {
        // The text of the exception is dropped, so a missing similarity file ends with this same
        // line and status 255.
        std::cout << "Error in arguments or input files!" << std::endl;
        return 255;
    }
}
