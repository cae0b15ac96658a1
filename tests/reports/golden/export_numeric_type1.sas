filename in1 'export.txt';

proc format;
  value Page_typef
    0 = "Life Table"
    1 = "Age Conditional"
    2 = "Intermediate Results"
    ;
  value Risk_typef
    0 = "Developing"
    1 = "Dying"
    ;
  value Sexf
    1 = "Male"
    2 = "Female"
    ;
  value Cancer_Sitef
    10 = "Lung, Bronchus"
    20 = "All Sites"
    30 = "Colon"
    ;
  value Age_Groupf
    0 = "0"
    1 = "50"
    2 = "85"
    3 = "85+"
    ;
run;

data develop dying;
  /*NOTE: the data file was created using Windows format line delimiter.*/
  /*The TERMSTR=CRLF input option for reading the file in UNIX, requires SAS
  version 9.*/
  infile in1 dsd delimiter = '09'X TERMSTR = CRLF;

  /*NOTE: skipping over field names*/
  if _N_ = 1 then input;
  input Page_type
    Risk_type @;
    if Risk_type = 0 then do;
      input Sex
        Cancer_Site
        Cancer_Free_Age
        Developing_Cancer_By_Age
        Estimate
        Lower_CI
        Upper_CI
        ;
    output develop;
  end;
  else if Risk_type = 1 then do;
      input Sex
        Cancer_Site
        Cancer_Free_Age
        Dying_Cancer_By_Age
        Estimate
        Lower_CI
        Upper_CI
        ;
    output dying;
  end;
    /*NOTE: skipping over field names*/
    else input;
  label Page_type = "Page type"
    Risk_type = "Risk type"
    Sex = "Sex"
    Cancer_Site = "Cancer Site"
    Cancer_Free_Age = "Cancer Free Age"
    Developing_Cancer_By_Age = "Developing Cancer By Age"
    Estimate = "Estimate"
    Lower_CI = "Lower_CI"
    Upper_CI = "Upper_CI"
    ;run;