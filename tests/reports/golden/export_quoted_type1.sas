filename in1 'export.txt';

data develop dying;
  infile in1 dsd delimiter = ' ';

  length Page_type $15
    Risk_type $10
    Sex $6
    Cancer_Site $14
    Cancer_Free_Age $7
    Developing_Cancer_By_Age $7
    Dying_Cancer_By_Age $7
    ;
  input Page_type $
    Risk_type $@;
    if Risk_type = "Developing" then do;
      input Sex $
        Cancer_Site $
        Cancer_Free_Age $
        Developing_Cancer_By_Age $
        Estimate
        Lower_CI
        Upper_CI
        ;
    output develop;
  end;
  else if Risk_type = "Dying" then do;
      input Sex $
        Cancer_Site $
        Cancer_Free_Age $
        Dying_Cancer_By_Age $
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